/*
 * Maps control ids to a balloon title and help text, and finds the entry for an id by walking the
 * table from the top. The ids in the table are all different, so row order changes how soon a
 * match is found but not which one; if an id were repeated, the upper row would win. The array
 * takes its length from kTooltipRowCount, so adding or removing a row means changing that constant
 * too. With too many rows the table does not compile; with too few, the tail is zero-filled
 * entries with id 0 and null texts.
 */
#include "config/tooltip_table.h"

// Rows in the order the balloons search them; the help of 1080 stands on no control.
const TooltipEntry g_tooltipTable[kTooltipRowCount] = {
    {1065, "Render Engine",
     "Choose the graphics interface that draws the game: DirectX or OpenGL.\nIt can not be changed "
     "while a game is running."},
    {1089, "Choose a color combiner to use with the render engine",
     "The combiner turns the N64 color combiner modes into DirectX texture stages or pixel "
     "shaders.\n\"To Fit Your Video Card\" chooses one that your video card can do."},
    {1088, "Choose a color combiner to use with the render engine",
     "The combiner turns the N64 color combiner modes into OpenGL texture environment, register "
     "combiner or fragment program setups.\n\"To Fit Your Video Card\" chooses the best one that "
     "your video card can do."},
    {1090, "DirectX Frame Buffer Swap Effect",
     "How the drawn picture is brought to the screen.\nFlip (default) is faster, Copy works better "
     "with some video cards."},
    {1092, "DirectX Full Screen Mode Anti-Aliasing Setting",
     "The number of samples of full screen anti-aliasing, 0 to switch it off.\nMore samples give "
     "smoother edges and slower drawing."},
    {1093, "DirectX Anisotropy Filtering Setting",
     "The level of anisotropic texture filtering, 0 to switch it off.\nHigher levels keep far away "
     "textures sharper and draw slower."},
    {1091, "Full Screen Mode Color Quality",
     "The color depth of the screen in full screen mode, 16-bit or 32-bit (default)."},
    {1056, "Depth buffer setting",
     "The precision of the depth buffer.\n32-bit reduces the flickering of far away surfaces if "
     "your video card supports it."},
    {1000, "Window mode display resolution",
     "The size of the picture when the game runs in a window."},
    {1001, "Full screen mode display resolution", "The screen resolution in full screen mode."},
    {1076, "Texture enhancement",
     "Enhances the texture when loading the texture.\n\n- 2x        double the texture size\n- 2x "
     "texture rectangle only,    double the texture size, only for textRect, not for triangle "
     "primitives\n- 2xSai,    double the texture size and apply 2xSai algorithm\n- 2xSai for "
     "texture rectangle only\n- Sharpen,      apply sharpen filter (cool effects)\n- Sharpen more, "
     "do more sharpening"},
    {1078, "Teture enhancement control",
     "Controls the texture enhancement filters.\n\n- Normal                without control\n- "
     "small texture only,   to enhance the texture for small textures only\n- Smooth               "
     " to apply a smooth filter after enhancement\n- Less smooth           to apply a (less) "
     "smooth filter\n- 2xSai smooth          to apply smooth filter for 2xSai artifacts effects\n- "
     "sxSai less smooth     again, this is for 2xSai, but with less smooth"},
    {1077, "Force texture filter",
     "Force a texture filter for every texture instead of the filter the game asks for.\n\n- N64 "
     "Default Texture Filter, use the filter of the game\n- Force Nearest Filter,      faster, but "
     "blocky textures\n- Force Linear Filter,       slower, but smoother textures"},
    {1139, "For small textures only",
     "If enabled, texture enhancement will be done only for textures width+height <=128\n"},
    {1138, "For TxtRect ucode only",
     "If enabled, texture enhancement will be done only for TxtRect ucode\n"},
    {1066, "Enable/Disable Fog",
     "Draw the fog of the games. Switch it off if the fog looks wrong with your video card."},
    {1069, "Enable/Disable SSE for Intel P3/P4 CPUs",
     "Use SSE instructions of the CPU to transform the vertices faster.\nOnly available if your "
     "CPU supports SSE."},
    {1110, "Frame skipping", "Skip every other frame to run faster on slow computers."},
    {1156, "Vertex Shader",
     "Use the vertex shader of the video card to transform the vertices.\nOnly available if your "
     "video card supports vertex shaders."},
    {1055, "Force to use normal alpha blender",
     "Use this option if you have opaque/transparency problems with certain games.\n\nWhen a game "
     "is not running, it is the default value (for all games), available values are on/off.\nWhen "
     "a game is running, it is the game setting. Three available setting are on/off/as default."},
    {1101, "Normal color combiner",
     "Use this option if you have color problems with certain games; a simpler color combiner is "
     "used.\n\nWhen a game is not running, it is the default value (for all games), available "
     "values are on/off.\nWhen a game is running, it is the game setting. Three available setting "
     "are on/off/as default."},
    {1050, "Fast texture loading",
     "Use this option to load textures faster with a quicker check whether a texture has "
     "changed.\n\nWhen a game is not running, it is the default value (for all games), available "
     "values are on/off.\nWhen a game is running, it is the game setting. Three available setting "
     "are on/off/as default."},
    {1061, "Accurate Texture Mapping",
     "Use this option if textures look shifted or show seams in certain games.\n\nWhen a game is "
     "not running, it is the default value (for all games), available values are on/off.\nWhen a "
     "game is running, it is the game setting. Three available setting are on/off/as default."},
    {1079, "Force Buffer Clear",
     "Use this option if the remains of earlier frames stay on the screen in certain "
     "games.\n\nWhen a game is not running, it is the default value (for all games), available "
     "values are on/off.\nWhen a game is running, it is the game setting. Three available setting "
     "are on/off/as default."},
    {1117, "Disable BG primitives",
     "Use this option if big background pictures cover the screen in certain games; they are not "
     "drawn.\n\nWhen a game is not running, it is the default value (for all games), available "
     "values are on/off.\nWhen a game is running, it is the game setting. Three available setting "
     "are on/off/as default."},
    {1116, "Control when the screen will be updated",
     "\nAt VI origin update (default)\nAt VI origin change\nAt CI change\nAt the 1st CI change\nAt "
     "the 1st drawing\n\nWhen a game is not running, it is the default value (for all "
     "games).\nWhen a game is running, it is the game setting."},
    {1083, "Control when the screen will be updated",
     "This option is to prevent or reduce flicking in certain games by controlling when the screen "
     "will be updated\n\nAt VI origin update (default)\nAt VI origin change\nAt CI change\nAt the "
     "1st CI change\nAt the 1st drawing\n\nWhen a game is not running, it is the default value "
     "(for all games).\nWhen a game is running, it is the game setting."},
    {1059, "N64 CPU frame buffer emulation",
     "The CPU frame buffer is referred to N64 drawing buffers in RDRAM.Games could draw into a "
     "frame buffer other than a displayed render buffer and use the result as textures for further "
     "drawing into rendering buffer. It is very difficult to emulate N64 frame buffer through "
     "either DirectX or OpenGL\n\n- None (default), don't do any frame buffer emulating\n- Hide "
     "framebuffer effects,  ignore frame buffer drawing, at least such drawing won't draw to the "
     "current rendering buffer\n- Basic framebuffer, will check texture loading address to see if "
     "the address is within the frame buffer\n- Basic & Write back, will write the frame buffer "
     "back to RDRAM if a texture is loaded from it\n- Write back & Reload, will load frame buffer "
     "from RDRAM at each frame\n- Write Back Every Frame,       a complete emulation, very slow\n- "
     "With Emulator,     the emulator tells the plug-in when the CPU reads or writes the frame "
     "buffer directly, for the one game that needs it\n"},
    {1124, "Render-to-texture emulation",
     "- None (default), don't do any Render-to-texture emulation\n- Hide Render-to-texture "
     "effects,  ignore Render-to-texture drawing, at least such drawing won't draw to the current "
     "rendering buffer\n- Render-to-texture,    support self-render-texture\n- Basic "
     "Render-to-texture, will check texture loading address to see if the address is within the "
     "frame buffer\n- Basic & Write back, will write the Render-to-render_texture back when "
     "rendering is finished\n- Write back & Reload, will load Render-to-render_texture from RDRAM "
     "before the buffer is rendered.\n"},
    {1126, "Frame Buffer Write Back Control",
     "Control the frequency of frame buffer writing back to RDRAM\n"},
    {1080, "Default options or Rom specific settings",
     "\nWhen a game is not running, it is the default value (for all games).\nWhen a game is "
     "running, it is the game setting."},
    {1107, "Emulate Memory Clear",
     "Emulate the way games clear memory by drawing. Use it if certain games show garbage after a "
     "memory clear."},
    {1086, "Force Software Transformation and Lighting",
     "Transform and light the vertices by the CPU instead of the video card.\nNeeded for video "
     "cards without hardware transformation and lighting."},
    {1085, "Monitor Refresh Frequency in Fullscreen Mode",
     "The refresh rate of the monitor in full screen mode.\nDefault Hz uses the rate of your "
     "desktop."},
    {1108, "Display tooltips", "Show these help balloons when the mouse rests on a control."},
    {1070, "Software Vertex Clipper",
     "Clip the triangles by the CPU before they are drawn.\nUse it if triangles near the screen "
     "edges are drawn wrong."},
    {1155, "Software Vertex Clipper",
     "Clip the triangles by the CPU before they are drawn.\nUse it if triangles near the screen "
     "edges are drawn wrong."},
    {1074, "Force Using Depth Buffer",
     "Always compare the depth of what is drawn, also when the game does not ask for it."},
    {1109, "Disable Alpha Blender",
     "Draw without alpha blending. Use it if transparent surfaces look wrong in this game."},
    {1087, "Manually Set the N64 Screen Resolution Width",
     "The N64 screen width in pixels, for games whose screen size is detected wrong.\nLeave it "
     "empty to detect the size; values of 100 or less are not used."},
    {1099, "Manually Set the N64 Screen Resolution Height",
     "The N64 screen height in pixels, for games whose screen size is detected wrong.\nLeave it "
     "empty to detect the size; values of 100 or less are not used."},
    {1112, "Increase TextRect Edge by 1",
     "Make texture rectangles one pixel larger. Use it if thin gaps show between them."},
    {1114, "Hack the z value",
     "Change the depth values near the near plane. Use it if things close to the camera "
     "disappear."},
    {1106, "Hack Texture Scale",
     "Correct the texture scale of texture rectangles in certain games."},
    {1105, "Faster Texture Tile Loading Algorithm",
     "Load texture tiles with a faster method that suits certain games."},
    {1104, "Primary Depth Hack",
     "Correct the depth of primitives drawn at the primitive depth in certain games."},
    {1102, "Texture 1 Hack", "Correct the use of the second texture in certain games."},
    {1119, "Disable DL Culling",
     "Draw the parts of the display list that the game marks as outside of the view. Use it if "
     "objects disappear."},
    {1120, "Disable Texture Caching",
     "Convert every texture again each time it is used instead of taking it from the texture "
     "cache. Very slow."},
    {1131, "Display OnScreen FPS",
     "Show the frame rate, the display list rate or debug information on the screen."},
    {1132, "Onscreen FPS Display Text Color",
     "Color must be in 32bit HEX format, as AARRGGBB, AA=alpha, RR=red, GG=green, BB=Blue\nData "
     "must be entered exactly in 8 hex numbers, or the entered value won't be accepted."},
    {1098, "TMEM (N64 Texture Memory) Full Emulation",
     "Emulate the N64 texture memory completely.\nSlower, but needed for textures that certain "
     "games load in pieces."},
    {1133, "Frame buffer emulation in N64 native resolution",
     "Draw the emulated frame buffers in the N64 resolution instead of the screen "
     "resolution.\nFaster, but less sharp."},
    {1134, "Try to save video RAM for lower end video cards",
     "Use less video memory for the frame buffer emulation, for video cards with little memory."},
    {1135, "Automatically write overlapped texture back to RDRAM",
     "Write a render-to-texture back to RDRAM when other drawing overlaps it."},
    {1125, "Texture Quality",
     "Default - Use the same quality as color buffer quality\n32-bit Texture - Always use 32 bit "
     "textures\n16-bit Texture - Always use 16 bit textures\n"},
    {1121, "Double Texture Buffer Size for Small Render-to-Textures",
     "Draw small render-to-textures in twice their resolution.\nNot available while the frame "
     "buffers are emulated in N64 native resolution."},
    {1140, "Hide Advanced Options", "Hide the options that only experienced users should change."},
    {1118, "Enable wireframes (WinFrame)", "Draw only the edges of the triangles (wire frames)."},
    {1141, "Load custom hi-res textures",
     "Replace the textures of the game by hi-res textures from the folder hires_texture\\<game "
     "name> beside the plug-in, when there are any."},
    {1144, "Dump textures to files",
     "Write every texture of the game into the folder texture_dump\\<game name> beside the "
     "plug-in.\nThis option is switched off each time the options are loaded."},
    {1147, "Enable TMEM emulation",
     "Emulate the N64 texture memory completely for this game.\nThe third state follows \"Full "
     "TMEM Emulation\" of the Texture Enhancement page."},
    {1123, "Uses smaller textures", "Use smaller textures where possible, which is faster."},
    {1148, "Alternate texture size calculation",
     "Find the size of the textures another way. Use it if textures are cut or repeated wrong."},
    {1137, "Sets CI width and ratio",
     "No - doesnt set CI ratio and width\nNTSC - sets CI width and ratio according to NTSC "
     "standards\nPAL - sets CI width and ratio according to PAL specs\n"},
    {1150, "Enables Texture LOD (Level of Detail)",
     "Emulate the N64 texture level of detail (mipmapping) for this game."},
};
// The same number as the constant that sizes the table, so an index below it is a valid row. The
// extern declaration in the header gives this const object external linkage; without it the name
// would be local to this source file and other files could not link to it.
const uint32_t g_tooltipCount = kTooltipRowCount;

// The result points into the constant table itself. It stays valid for the whole run of the
// program, and the caller must neither free it nor write through it.
const TooltipEntry* FindTooltip(uint32_t controlId) {
    // A plain linear search, since the rows are not sorted by id: 1089 is found at the second row,
    // 1150 only at the last. Ids that share a help text still have a row each, as 1070 and 1155
    // do, so a new control needs its own row even when an existing text fits it.
    for (const TooltipEntry& row : g_tooltipTable)
        if (row.controlId == controlId) return &row;
    // Reached after all 66 rows were compared without a match, as for id 1002. Callers have to
    // test for nullptr before they read the title or the text.
    return nullptr;
}
