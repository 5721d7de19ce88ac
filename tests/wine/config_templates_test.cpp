// The dialog templates the DLL carries: sizes, font, and each control's id, class,
// text, place and style.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "config_sheet_driver.h"

namespace {

// Reads dialog templates straight from the plugin DLL's resources and compares them with tables
// written out in the tests, without opening a dialog. The fixture loads a fresh copy of the DLL
// for each test; Load finds a template by name and gives its bytes to TemplateReader, which walks
// them once from front to back and returns a DialogTemplate that owns copies of what it keeps.
// ExpectPage then checks size and font, and ExpectControls looks up each listed control. That
// lookup passes over controls the table does not list, so the tests also check the number of
// controls.
struct TemplateControl {
    int id;
    std::string className; // "Button", "Edit", "Static", "ComboBox" or a registered name
    std::string text;
    int x, y, cx, cy;
    DWORD style;
};

// The size is in dialog units. Without DS_SETFONT in the template, pointSize stays 0 and font
// stays empty, which ExpectPage reports as a mismatch. Controls keep the order of the template.
struct DialogTemplate {
    int cx = 0, cy = 0;
    int pointSize = 0;
    std::string font;
    std::vector<TemplateControl> controls;
};

// Reads a DLGTEMPLATEEX (the form the resource script's DIALOGEX makes).
class TemplateReader {
  public:
    explicit TemplateReader(const BYTE* data) : p_(data) {}

    // Each Word, Short or Dword call moves the position, so the order of these statements is the
    // layout of the template, and values nobody needs still have to be read. After a wrong version
    // the reading goes on, since gtest's ASSERTs only work in functions returning void.
    DialogTemplate Read() {
        DialogTemplate dialog;
        EXPECT_EQ(Word(), 1u);      // version
        EXPECT_EQ(Word(), 0xFFFFu); // extended template
        Dword();                    // help id
        Dword();                    // extended style
        const DWORD style = Dword();
        const int count = Word();
        Short();
        Short();
        dialog.cx = Short();
        dialog.cy = Short();
        // These three vary in length, an empty one taking 2 bytes and an ordinal 4, so they must
        // be decoded to find where the font block or the first control begins.
        NameOrOrdinal(); // menu
        NameOrOrdinal(); // class
        NameOrOrdinal(); // title
        // Without this bit the font fields are not in the template at all; reading them anyway
        // would eat the start of the first control. DS_SHELLFONT contains the bit too.
        if (style & DS_SETFONT) {
            dialog.pointSize = Word();
            Word();  // weight
            p_ += 2; // italic, character set
            dialog.font = NameOrOrdinal();
        }
        for (int i = 0; i < count; i++) {
            // Each control starts on a DWORD boundary, but the strings before it may end between
            // two. A text of two letters takes 6 bytes with its terminator. Done at the top of the
            // loop, this covers the first control, which follows the font name, as well.
            Align();
            TemplateControl c;
            Dword(); // help id
            Dword(); // extended style
            c.style = Dword();
            c.x = Short();
            c.y = Short();
            c.cx = Short();
            c.cy = Short();
            // The id has 32 bits in the extended form. Labels with no id of their own hold
            // 0xFFFFFFFF, which becomes the -1 of the tables.
            c.id = int(int32_t(Dword()));
            c.className = NameOrOrdinal();
            c.text = NameOrOrdinal();
            // Word() steps over the count before the sum is made, as C++17 evaluates the right
            // side of += first. From offset 40 with a count of 6 the position ends at 48, not 46.
            p_ += Word(); // creation data
            dialog.controls.push_back(c);
        }
        return dialog;
    }

  private:
    WORD Word() {
        WORD w;
        std::memcpy(&w, p_, 2);
        p_ += 2;
        return w;
    }
    short Short() { return short(Word()); }
    DWORD Dword() {
        DWORD d;
        std::memcpy(&d, p_, 4);
        p_ += 4;
        return d;
    }
    // Tests the address itself, not the distance from the start, and so relies on the template
    // beginning on a DWORD boundary. At most 3 bytes are skipped; an aligned position stays.
    void Align() {
        while (reinterpret_cast<uintptr_t>(p_) % 4 != 0)
            p_++;
    }
    // Decodes the form that menu, class, title, font and text share: a zero word for nothing,
    // 0xFFFF and a number, or UTF-16 text up to a zero word. The position ends just past whichever
    // form was found.
    std::string NameOrOrdinal() {
        WORD first = Word();
        if (first == 0) return "";
        if (first == 0xFFFF) {
            // The predefined window classes are stored as numbers. One that is not listed gives a
            // name that matches no class in the tables, so such a control fails in ExpectControls.
            switch (Word()) {
            case 0x80:
                return "Button";
            case 0x81:
                return "Edit";
            case 0x82:
                return "Static";
            case 0x85:
                return "ComboBox";
            default:
                return "#ordinal";
            }
        }
        // The first word was already taken to tell the forms apart, so it starts the text. Keeping
        // only the low byte of each character is exact for ASCII texts.
        std::string text(1, char(first));
        for (WORD c = Word(); c != 0; c = Word())
            text += char(c);
        return text;
    }
    const BYTE* p_;
};

class ConfigTemplates : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPluginKey(PlainSettings());
        plugin = std::make_unique<PluginCopy>();
        ASSERT_TRUE(plugin->Loaded()) << plugin->Failure();
    }

    DialogTemplate Load(const char* name) {
        HRSRC resource = FindResourceA(plugin->Module(), name, MAKEINTRESOURCEA(5)); // RT_DIALOG
        EXPECT_NE(resource, nullptr) << name;
        if (resource == nullptr) return {};
        HGLOBAL loaded = LoadResource(plugin->Module(), resource);
        return TemplateReader(static_cast<const BYTE*>(LockResource(loaded))).Read();
    }

    std::unique_ptr<PluginCopy> plugin;
};

// Only places and sizes use this mark. The -1 in the id column is a real id to be matched.
constexpr int kAny = -1;

// One row of a table. Several controls of a page can share the id -1, so their rows need a text to
// tell them apart; a row without a text relies on its id alone.
struct Expected {
    int id;
    const char* className;
    const char* text; // nullptr: not compared
    int x, y, cx, cy; // kAny: not compared
    DWORD styleSet;   // bits that must be set
    DWORD styleClear; // bits that must be clear
};

constexpr DWORD kDropList = CBS_DROPDOWNLIST;
constexpr DWORD kSortedList = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL;
// Button types are numbers, not flags: BS_AUTOCHECKBOX is 3, BS_AUTO3STATE 6 and BS_GROUPBOX 7.
// ExpectControls therefore compares the low four bits as a whole besides testing single bits.
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX;
constexpr DWORD kThreeState = BS_AUTO3STATE;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL;

// Checks the rows against the control with the same id and, if given, the same text. A missing
// control ends the call, leaving the later rows unchecked, while a wrong place or style is
// reported and the loop goes on.
void ExpectControls(const DialogTemplate& dialog, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const TemplateControl* found = nullptr;
        for (const TemplateControl& c : dialog.controls)
            if (c.id == e.id && (e.text == nullptr || c.text == e.text)) found = &c;
        ASSERT_NE(found, nullptr) << "no control " << e.id << " " << (e.text ? e.text : "");
        EXPECT_EQ(lstrcmpiA(found->className.c_str(), e.className), 0) << found->className;
        auto place = [](int expectedValue, int value, const char* what) {
            if (expectedValue != kAny) {
                EXPECT_EQ(value, expectedValue) << what;
            }
        };
        place(e.x, found->x, "x");
        place(e.y, found->y, "y");
        place(e.cx, found->cx, "width");
        place(e.cy, found->cy, "height");
        EXPECT_EQ(found->style & e.styleSet, e.styleSet) << std::hex << found->style;
        EXPECT_EQ(found->style & e.styleClear, 0u) << std::hex << found->style;
        // The low bits hold the control's type (check box, drop-down list, centred text).
        EXPECT_EQ(found->style & 0xF, e.styleSet & 0xF) << std::hex << found->style;
    }
}

// Dialog units scale with the font, so the sizes and places in the tables describe the same page
// only with this font and point size.
void ExpectPage(const DialogTemplate& dialog, int cx, int cy) {
    EXPECT_EQ(dialog.cx, cx);
    EXPECT_EQ(dialog.cy, cy);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Shell Dlg");
}

TEST_F(ConfigTemplates, GeneralOptions) {
    DialogTemplate d = Load("OPTIONS");
    ExpectPage(d, 300, 200);
    // The table has as many rows, each for a different control, so the count and the rows together
    // cover the page: an added control fails here, a replaced one in ExpectControls.
    EXPECT_EQ(d.controls.size(), 18u);
    // For a drop-down list the height includes the opened list, which is why boxes 18 units apart
    // can be over 100 high.
    ExpectControls(d,
                   {
                       {1065, "ComboBox", nullptr, 126, 12, 156, 110, kDropList, 0},
                       {1000, "ComboBox", nullptr, 126, 30, 156, 126, kDropList, 0},
                       {1001, "ComboBox", nullptr, 126, 48, 156, 128, kDropList, 0},
                       {1091, "ComboBox", nullptr, 126, 66, 156, 94, kDropList, 0},
                       {1085, "ComboBox", nullptr, 126, 84, 156, 165, kDropList, 0},
                       {1108, "Button", "Display Tooltips", 18, 108, 126, 10, kCheckBox, 0},
                       {1140, "Button", "Hide Advanced Options", 150, 108, 126, 10, kCheckBox, 0},
                       {1066, "Button", "Enable Fog", 150, 124, 91, 10, kCheckBox, 0},
                       {1069, "Button", "Enable SSE", 18, 126, 97, 10, kCheckBox, 0},
                       {1118, "Button", "WinFrame Mode", 18, 144, 96, 10, kCheckBox, 0},
                       {1156, "Button", "Vertex Shader", 174, 152, 97, 10, kCheckBox, 0},
                       {1110, "Button", "Skip frame", 18, 162, 126, 10, kCheckBox, 0},
                       {1082, "Button", "About", 126, 180, 50, 14, 0, 0},
                       {1072, "Static", "Full Screen Color Quality:", 15, kAny, kAny, kAny, 0, 0},
                       {-1, "Static", "Render Engine:", 15, kAny, kAny, kAny, 0, 0},
                       {-1, "Static", "Window Mode Resolution:", 15, kAny, kAny, kAny, 0, 0},
                       {-1, "Static", "Full Screen Resolution:", 15, kAny, kAny, kAny, 0, 0},
                       {-1, "Static", "Full Screen Refresh Rate (Hz):", 15, kAny, kAny, kAny, 0, 0},
                   });
}

TEST_F(ConfigTemplates, DirectX) {
    DialogTemplate d = Load("DIRECTX");
    ExpectPage(d, 300, 209);
    EXPECT_EQ(d.controls.size(), 23u);
    // Texts are compared as stored, where && stands for one visible ampersand. Ids count only
    // within a dialog: 1072 labels the colour quality on the OPTIONS page and the swap effect
    // here.
    ExpectControls(
        d, {
               {1129, "Static", "DirectX Adapter:", 12, 6, 276, 18, 0, 0},
               {1089, "ComboBox", nullptr, 108, 30, 174, 97, kDropList, 0},
               {1090, "ComboBox", nullptr, 108, 48, 174, 94, kDropList, 0},
               {1056, "ComboBox", nullptr, 108, 66, 64, 94, kDropList, 0},
               {1128, "ComboBox", nullptr, 240, 66, 42, 48, kDropList, 0},
               {1131, "ComboBox", nullptr, 108, 90, 174, 55, kDropList, 0},
               {1132, "Edit", nullptr, 108, 108, 48, 14, 0, 0},
               {1086, "Button", "Force Software Transformation && Lighting", 7, 138, 150, 10,
                kCheckBox, 0},
               {1070, "Button", "Use Software Vertex Clipper", 174, 138, 114, 10, kCheckBox, 0},
               {1092, "msctls_trackbar32", nullptr, 21, 175, 100, 15, TBS_AUTOTICKS, 0},
               {1093, "msctls_trackbar32", nullptr, 162, 175, 100, 15, TBS_AUTOTICKS, 0},
               {1094, "Static", "Full Scene Anti-Aliasing:", 21, 166, kAny, kAny, SS_CENTER, 0},
               {1095, "Static", "Anisotropic Filtering:", 162, 166, kAny, kAny, SS_CENTER, 0},
               {1146, "Static", "0 X", kAny, kAny, kAny, kAny, 0, 0},
               {1097, "Static", "16 X", kAny, kAny, kAny, kAny, 0, 0},
               {1136, "Static", "0 X", kAny, kAny, kAny, kAny, 0, 0},
               {1096, "Static", "16 X", kAny, kAny, kAny, kAny, 0, 0},
               {1071, "Static", "Combiner Type:", 12, kAny, kAny, kAny, 0, 0},
               {1072, "Static", "Swap Effect:", 12, kAny, kAny, kAny, 0, 0},
               {1073, "Static", "Depth Buffer Type:", 12, kAny, kAny, kAny, 0, 0},
               {1130, "Static", "DirectX Device:", 180, 68, kAny, kAny, 0, 0},
               {1142, "Static", "OnScreen Display:", 12, kAny, kAny, kAny, 0, 0},
               {1145, "Static", "OnScreen Text Color:", 12, kAny, kAny, kAny, 0, 0},
           });
}

TEST_F(ConfigTemplates, OpenGL) {
    DialogTemplate d = Load("OPENGL");
    ExpectPage(d, 300, 200);
    EXPECT_EQ(d.controls.size(), 5u);
    // The check box 1155 must be both disabled and not visible; its WS_VISIBLE stands in the
    // column of bits that must be clear.
    ExpectControls(d, {
                          {1088, "ComboBox", nullptr, 114, 28, 148, 97, kDropList, 0},
                          {1056, "ComboBox", nullptr, 114, 60, 80, 94, kDropList, 0},
                          {1155, "Button", "Software Vertex Clipper", 100, 140, 93, 10,
                           kCheckBox | WS_DISABLED, WS_VISIBLE},
                          {1071, "Static", "Combiner Type:", 18, 30, kAny, kAny, 0, 0},
                          {1073, "Static", "Depth Buffer:", 18, 62, kAny, kAny, 0, 0},
                      });
}

TEST_F(ConfigTemplates, TextureEnhancement) {
    DialogTemplate d = Load("TEXTURES");
    ExpectPage(d, 300, 200);
    EXPECT_EQ(d.controls.size(), 14u);
    ExpectControls(
        d,
        {
            {1125, "ComboBox", nullptr, 114, 24, 174, 66, kSortedList, 0},
            {1077, "ComboBox", nullptr, 114, 42, 174, 84, kSortedList, 0},
            {1098, "Button", "Full TMEM Emulation", 12, 66, 80, 10, kCheckBox, 0},
            {-1, "Button", "Texture Enhancement && Filters", 6, 90, 288, 86, kGroup, 0},
            {1076, "ComboBox", nullptr, 108, 102, 180, 84, kSortedList, 0},
            {1078, "ComboBox", nullptr, 108, 120, 180, 84, kSortedList, 0},
            {1138, "Button", "For TexRect Only", 18, 144, 120, 10, kCheckBox, 0},
            {1139, "Button", "For Small Textures Only", 162, 144, 114, 10, kCheckBox, 0},
            {1141, "Button", "Load hi-res textures if available", 18, 156, 138, 10, kCheckBox, 0},
            {1144, "Button", "Dump textures to files", 162, 156, 114, 10, kCheckBox, 0},
            {-1, "Static", "Texture Quality:", 12, 26, kAny, kAny, 0, 0},
            {-1, "Static", "Force Texture Filter:", 12, 44, kAny, kAny, 0, 0},
            {-1, "Static", "Texture Enhancement:", 18, 104, kAny, kAny, 0, 0},
            {-1, "Static", "Enhancement Control:", 18, 122, kAny, kAny, 0, 0},
        });
}

TEST_F(ConfigTemplates, GameDefaultOptions) {
    DialogTemplate d = Load("DEFAULTS");
    ExpectPage(d, 300, 200);
    EXPECT_EQ(d.controls.size(), 15u);
    // The first four ids return on the ROM_SETTINGS page. Here they are check boxes with two
    // states, there with a third, indeterminate one.
    ExpectControls(
        d,
        {
            {1055, "Button", "Normal Blender", 18, 12, 120, 10, kCheckBox, 0},
            {1061, "Button", "Accurate Texture Mapping", 144, 12, 140, 10, kCheckBox, 0},
            {1101, "Button", "Normal Combiner", 18, 30, 120, 10, kCheckBox, 0},
            {1050, "Button", "Faster Texture Loading", 144, 30, 144, 10, kCheckBox, 0},
            {-1, "Button", "N64 Frame Buffer Effect Emulation Options", 6, 54, 288, 120, kGroup, 0},
            {1059, "ComboBox", nullptr, 150, 66, 132, 104, kSortedList, 0},
            {1124, "ComboBox", nullptr, 150, 84, 132, 132, kSortedList, 0},
            {1126, "ComboBox", nullptr, 150, 102, 132, 12, kSortedList, 0},
            {1133, "Button", "In N64 Native Resolution", 18, 120, 126, 10, kCheckBox, 0},
            {1134, "Button", "Try to save VRAM", 18, 132, 126, 10, kCheckBox, 0},
            {1135, "Button", "Automatic Write Back Overlapped Texture", 18, 144, 264, 10, kCheckBox,
             0},
            {1121, "Button", "Double the Resolution for Small Render-to-Textures", 18, 156, 264, 10,
             kCheckBox, 0},
            {-1, "Static", "N64 Frame Buffer Emulation:", 18, 68, kAny, kAny, 0, 0},
            {-1, "Static", "Rendering to Texture Emulation:", 18, 86, kAny, kAny, 0, 0},
            {-1, "Static", "Frame Buffer Write Back:", 18, 104, kAny, kAny, 0, 0},
        });
}

TEST_F(ConfigTemplates, CurrentGameOptions) {
    DialogTemplate d = Load("ROM_SETTINGS");
    ExpectPage(d, 301, 236);
    EXPECT_EQ(d.controls.size(), 34u);
    ExpectControls(
        d, {
               {-1, "Button", "Basic Options", 7, 7, 288, 111, kGroup, 0},
               {1083, "Static", "Frame Update at:", 18, 20, kAny, kAny, 0, 0},
               {1116, "ComboBox", nullptr, 132, 18, 150, 132, kSortedList, 0},
               {-1, "Static", "N64 Frame Buffer:", 18, 35, kAny, kAny, 0, 0},
               {1059, "ComboBox", nullptr, 132, 33, 150, 104, kSortedList, 0},
               {-1, "Static", "Rendering To Texture:", 18, 50, kAny, kAny, 0, 0},
               {1124, "ComboBox", nullptr, 132, 48, 150, 127, kSortedList, 0},
               {1055, "Button", "Normal Blender", 18, 66, 124, 10, kThreeState, 0},
               {1061, "Button", "Fine Texture Mapping", 150, 66, 132, 10, kThreeState, 0},
               {1101, "Button", "Normal Combiner", 18, 78, 123, 10, kThreeState, 0},
               {1050, "Button", "Fast Texture", 150, 78, 132, 10, kThreeState, 0},
               {1079, "Button", "Force Buffer Clear", 18, 90, 124, 10, kCheckBox, 0},
               {1109, "Button", "Disable Blender", 150, 90, 132, 10, kCheckBox, 0},
               {1107, "Button", "Emulate Clear", 18, 102, 123, 10, kCheckBox, 0},
               {1074, "Button", "Force Depth Compare", 150, 102, 132, 10, kCheckBox, 0},
               {-1, "Button", "Advanced and Less Useful Options", 6, 125, 288, 106, kGroup, 0},
               {1117, "Button", "Disable Big Textures", 18, 132, 116, 10, kCheckBox, 0},
               {1123, "Button", "Try to Use Smaller Texture (faster)", 138, 132, 150, 10, kCheckBox,
                0},
               {1119, "Button", "Disable Culling", 18, 144, 120, 10, kCheckBox, 0},
               {1147, "Button", "TMEM Emulation", 138, 144, 150, 10, kCheckBox, 0},
               {1106, "Button", "Texture Scale Hack", 18, 156, 116, 10, kCheckBox, 0},
               {1148, "Button", "Alternative texture size calculation", 138, 156, 150, 10,
                kCheckBox, 0},
               {1105, "Button", "Faster Loading Tiles", 18, 168, 116, 10, kCheckBox, 0},
               {1150, "Button", "Enable Texture LOD", 138, 168, 150, 10, kCheckBox, 0},
               {1102, "Button", "Texture 1 Hack", 18, 180, 120, 10, kCheckBox, 0},
               {1120, "Button", "Disable Texture Caching", 138, 178, 150, 10,
                kCheckBox | WS_DISABLED, WS_VISIBLE},
               {1104, "Button", "Primary Depth Hack", 18, 192, 116, 10, kCheckBox, 0},
               {-1, "Static", "N64 Screen Width/Height:", 144, 188, kAny, kAny, 0, 0},
               {1087, "Edit", nullptr, 236, 186, 27, 14, kEdit, 0},
               {1099, "Edit", nullptr, 264, 186, 26, 14, kEdit, 0},
               {1112, "Button", "Increase TextRect Edge", 18, 204, 116, 10, kCheckBox, 0},
               {-1, "Static", "Use CI Width and Ratio:", 144, 204, kAny, kAny, 0, 0},
               {1137, "ComboBox", nullptr, 236, 202, 54, 30, kSortedList, 0},
               {1114, "Button", "Near Plane Z Hack", 18, 216, 116, 10, kCheckBox, 0},
           });
}

BOOL CALLBACK CollectDialogName(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
    // A dialog may be named by a number, which arrives in place of the pointer and must not be
    // read as text. Real names are copied, so the list does not depend on the pointer after the
    // callback returns.
    if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(list)->push_back(name);
    return TRUE;
}

// No control of any dialog the DLL carries shows a resource placeholder ("# ... #").
TEST_F(ConfigTemplates, NoControlTextIsAPlaceholder) {
    std::vector<std::string> names;
    EnumResourceNamesA(plugin->Module(), MAKEINTRESOURCEA(5), CollectDialogName, // RT_DIALOG
                       reinterpret_cast<LONG_PTR>(&names));
    // The other tests load eight dialogs by name, and this count also keeps the loop below from
    // passing over an empty list.
    EXPECT_EQ(names.size(), 8u);
    for (const std::string& name : names) {
        const DialogTemplate d = Load(name.c_str());
        EXPECT_FALSE(d.controls.empty()) << name;
        for (const TemplateControl& c : d.controls) {
            // The length test keeps a lone # from counting as both ends. "#12#" is a placeholder;
            // the reader's "#ordinal" is not.
            const bool placeholder =
                c.text.size() >= 2 && c.text.front() == '#' && c.text.back() == '#';
            EXPECT_FALSE(placeholder) << name << " control " << c.id << ": " << c.text;
        }
    }
}

TEST_F(ConfigTemplates, PlaceholdersHoldOneCentredText) {
    DialogTemplate hidden = Load("HIDDEN");
    ExpectPage(hidden, 299, 200);
    // Fatal, because the lines below index the first control.
    ASSERT_EQ(hidden.controls.size(), 1u);
    EXPECT_EQ(hidden.controls[0].className, "Static");
    EXPECT_EQ(hidden.controls[0].text, "Advanced Options are not allowed to be changed.");
    EXPECT_EQ(hidden.controls[0].style & 0xF, DWORD(SS_CENTER));

    DialogTemplate notAvailable = Load("NOT_AVAILABLE");
    ExpectPage(notAvailable, 300, 200);
    ASSERT_EQ(notAvailable.controls.size(), 1u);
    EXPECT_EQ(notAvailable.controls[0].className, "Static");
    EXPECT_EQ(notAvailable.controls[0].text,
              "Rom settings can only be set when a game is running.\nNot available at this time.");
    EXPECT_EQ(notAvailable.controls[0].style & 0xF, DWORD(SS_CENTER));
}

} // namespace
