// The SSE vertex loader against the plain one and against its earlier form.
#include <cmath>
#include <cstring>
#include <random>
#include <xmmintrin.h>

#include "render/rsp_state.h"
#include "render_fixture.h"
#include "shell/host_records.h"

namespace {

// The SSE loader as it was before its inputs were kept in registers: every
// intermediate goes through the vertex buffer and g_currentNormal.
namespace earlier_sse {

// Puts the sum of the four lanes into every lane. (1, 2, 3, 4) plus its swapped pairs (2, 1, 4, 3)
// is (3, 3, 7, 7); adding the swapped halves (7, 7, 3, 3) gives 10 throughout. The order of
// additions matters to the bit comparison, since float addition is not associative.
__m128 HorizontalSum(__m128 v) {
    __m128 t = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2)));
}

// Fills the clip and projected positions of slot i from its model position, which must be stored
// first. With the transposed matrix each result is a dot product with one row. The aligned loads
// and stores need the vertex arrays and the matrix rows on 16-byte boundaries.
void TransformVertex(uint32_t i) {
    const __m128 p = _mm_load_ps(&g_modelPositions[i].x);
    const Matrix4& t = g_combinedTransposed;
    const __m128 x = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[0])));
    const __m128 y = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[1])));
    const __m128 z = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[2])));
    const __m128 w = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[3])));
    // Each of x, y, z and w holds its sum in all lanes, so the unpacks give (x, y, x, y) and (z,
    // w, z, w), and joining the low halves gives (x, y, z, w).
    const __m128 clip = _mm_movelh_ps(_mm_unpacklo_ps(x, y), _mm_unpacklo_ps(z, w));
    _mm_store_ps(&g_clipPositions[i].x, clip);
    // All ones where w is not 0. Division by 0 gives infinity or NaN, and the mask turns those
    // lanes into +0, so such a vertex projects to the origin with a reciprocal of 0.
    const __m128 valid = _mm_cmpneq_ps(w, _mm_setzero_ps());
    const __m128 divided = _mm_and_ps(_mm_div_ps(clip, w), valid);
    // An estimate with a relative error of at most 1.5 / 4096, unlike the true division above. A
    // refinement step here would change the bits being compared.
    const __m128 rhw = _mm_and_ps(_mm_rcp_ps(w), valid);
    // Builds (z/w, z/w, rhw, rhw); the store then takes lanes 0 and 1 of `divided` and lanes 0 and
    // 2 of this, giving (x/w, y/w, z/w, rhw).
    const __m128 upper = _mm_shuffle_ps(divided, rhw, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_store_ps(&g_projectedPositions[i].x,
                 _mm_shuffle_ps(divided, upper, _MM_SHUFFLE(2, 0, 1, 0)));
}

// Works in place on g_currentNormal: the caller puts the raw normal there, and lighting and
// texture generation come after it.
void TransformNormal() {
    // The fourth lane of each transposed row holds the translation; a w of 0 keeps it out of the
    // direction.
    g_currentNormal.w = 0.0f;
    const __m128 n = _mm_load_ps(&g_currentNormal.x);
    const Matrix4& t = g_modelViewTransposed;
    const __m128 x = HorizontalSum(_mm_mul_ps(n, _mm_load_ps(t.m[0])));
    const __m128 y = HorizontalSum(_mm_mul_ps(n, _mm_load_ps(t.m[1])));
    const __m128 z = HorizontalSum(_mm_mul_ps(n, _mm_load_ps(t.m[2])));
    __m128 v = _mm_movelh_ps(_mm_unpacklo_ps(x, y), _mm_unpacklo_ps(z, _mm_setzero_ps()));
    const __m128 squared = HorizontalSum(_mm_mul_ps(v, v));
    // For a zero normal the reciprocal root is infinite and 0 times infinity is NaN. The mask
    // turns that into a zero vector, which then receives no directional light.
    const __m128 valid = _mm_cmpgt_ps(squared, _mm_setzero_ps());
    v = _mm_and_ps(_mm_mul_ps(v, _mm_rsqrt_ps(squared)), valid);
    _mm_store_ps(&g_currentNormal.x, v);
}

// Sums the ambient and the lights facing the normal in g_currentNormal, which must already be
// transformed. The alpha of 0xFF is a placeholder that the caller replaces with the vertex's.
uint32_t LightVertex() {
    __m128 c =
        _mm_set_ps(0.0f, g_rsp.ambientColor[2], g_rsp.ambientColor[1], g_rsp.ambientColor[0]);
    const __m128 n = _mm_load_ps(&g_currentNormal.x);
    // The count is limited to the table's size, so a larger value cannot index past g_lights.
    const uint32_t count = g_lightCount < kLightCount ? g_lightCount : kLightCount;
    for (uint32_t j = 0; j < count; j++) {
        const LightRecord& l = g_lights[j];
        const __m128 dot = HorizontalSum(_mm_mul_ps(_mm_loadu_ps(l.direction), n));
        // A mask instead of a branch: a light behind the surface has a negative product and adds
        // 0.
        const __m128 use = _mm_cmpge_ps(dot, _mm_setzero_ps());
        c = _mm_add_ps(c, _mm_and_ps(_mm_mul_ps(dot, _mm_loadu_ps(l.color)), use));
    }
    // Limited once after the sum, not per light: 200 + 100 becomes 255. The lower limit keeps
    // negative values out of the shifts below.
    c = _mm_min_ps(c, _mm_set1_ps(255.0f));
    c = _mm_max_ps(c, _mm_setzero_ps());
    alignas(16) int32_t v[4];
    // Rounds to nearest in the default mode, so 127.6 becomes 128 where truncation gives 127.
    _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_cvtps_epi32(c));
    return 0xFF000000u | uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | uint32_t(v[2]);
}

uint32_t OwnColor(const N64Vertex& v) {
    return (uint32_t(v.a) << 24) | (uint32_t(v.r) << 16) | (uint32_t(v.g) << 8) | v.b;
}

// Expects the projected position of slot i to be in place already, because the fog alpha is worked
// out from its z.
void StoreColorAndTexCoords(uint32_t i, const N64Vertex& v) {
    uint32_t color;
    if (g_rsp.lightingOn) {
        // The colour bytes double as a signed normal when lighting is on: 0xFF is -1, not 255.
        g_currentNormal = {float(int8_t(v.r)), float(int8_t(v.g)), float(int8_t(v.b)), 0.0f};
        uint32_t lit;
        // This game takes the shared functions outside the namespace; the leading :: is needed, as
        // the plain names would find the ones defined here.
        if (g_gameHackId == 34) {
            ::TransformNormal();
            lit = ::LightVertex(g_currentNormal, i);
        } else {
            earlier_sse::TransformNormal();
            lit = earlier_sse::LightVertex();
        }
        color = (lit & 0x00FFFFFF) | (uint32_t(v.a) << 24);
    } else if ((g_rdp.geometryMode & kGeometryShade) == 0 && g_rsp.microcodeType < 5) {
        color = g_rdp.primitiveColor;
    } else {
        color = OwnColor(v);
    }
    // Overrides the colour only after lighting has run, so the normal is still transformed for the
    // texture generation below.
    if (g_pluginOptions.WinFrameMode) color = OwnColor(v);
    g_vertexColors[i] = color;
    // Must follow the store above: with fog on it replaces the top byte of g_vertexColors[i] and
    // keeps the other three.
    SetVertexFogAlpha(i);
    // Both switches are needed, because g_currentNormal is set for this vertex only on the lit
    // path.
    if (g_rsp.texGenOn && g_rsp.lightingOn) {
        ComputeTexGenCoords(g_vertexTexCoords[i].s, g_vertexTexCoords[i].t);
    } else {
        g_vertexTexCoords[i].s = float(v.s);
        g_vertexTexCoords[i].t = float(v.t);
    }
}

void ProcessVertexData(uint32_t address, uint32_t first, uint32_t count) {
    // Done before the range check, so even a load that stores nothing leaves the combined matrix
    // up to date.
    RefreshCombinedMatrix();
    // Shortens the count to the slots that exist: 20 vertices from slot 70 become 10, ending at
    // slot 79.
    if (!ClampVertexRange(first, count)) return;
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t i = first + n;
        N64Vertex v;
        // A vertex outside RDRAM ends the load but leaves the earlier ones stored, and since the
        // cycles are added after this line they count only vertices that were read.
        if (!ReadN64Vertex(address + n * 16, v)) return;
        g_runtimeState.rspCycles += 40;
        g_modelPositions[i] = {float(v.x), float(v.y), float(v.z), 1.0f};
        // The transform comes first, since the fog depth and the clip flags are derived from the
        // positions it stores.
        TransformVertex(i);
        StoreFogDepth(i);
        SetVertexClipFlags(i);
        StoreColorAndTexCoords(i, v);
    }
}

} // namespace earlier_sse

// Everything a load writes.
struct VertexBufferCopy {
    Vector4 model[kVertexSlotCount], clip[kVertexSlotCount], projected[kVertexSlotCount];
    uint32_t colors[kVertexSlotCount];
    float fog[kVertexSlotCount];
    TexCoord tex[kVertexSlotCount];
    uint32_t flags[kVertexSlotCount];
    int32_t cull[kVertexSlotCount];
    Vector4 normal;
    uint32_t cycles;

    // Copies whole arrays and not just the loaded run, so a write to a slot outside the run is
    // caught as well.
    static VertexBufferCopy Take() {
        VertexBufferCopy c;
        std::memcpy(c.model, g_modelPositions, sizeof c.model);
        std::memcpy(c.clip, g_clipPositions, sizeof c.clip);
        std::memcpy(c.projected, g_projectedPositions, sizeof c.projected);
        std::memcpy(c.colors, g_vertexColors, sizeof c.colors);
        std::memcpy(c.fog, g_vertexFogDepths, sizeof c.fog);
        std::memcpy(c.tex, g_vertexTexCoords, sizeof c.tex);
        std::memcpy(c.flags, g_vertexClipFlags, sizeof c.flags);
        std::memcpy(c.cull, g_vertexCullCodes, sizeof c.cull);
        c.normal = g_currentNormal;
        c.cycles = g_runtimeState.rspCycles;
        return c;
    }
};

// Compares bits, not values: -0 and +0 differ here, and NaNs with equal bits match, which a float
// comparison would report the other way round. One check per array tells which output went wrong.
void ExpectSameBits(const VertexBufferCopy& a, const VertexBufferCopy& b) {
    EXPECT_EQ(std::memcmp(a.model, b.model, sizeof a.model), 0) << "model positions";
    EXPECT_EQ(std::memcmp(a.clip, b.clip, sizeof a.clip), 0) << "clip positions";
    EXPECT_EQ(std::memcmp(a.projected, b.projected, sizeof a.projected), 0)
        << "projected positions";
    EXPECT_EQ(std::memcmp(a.colors, b.colors, sizeof a.colors), 0) << "colours";
    EXPECT_EQ(std::memcmp(a.fog, b.fog, sizeof a.fog), 0) << "fog depths";
    EXPECT_EQ(std::memcmp(a.tex, b.tex, sizeof a.tex), 0) << "texture coordinates";
    EXPECT_EQ(std::memcmp(a.flags, b.flags, sizeof a.flags), 0) << "clip flags";
    EXPECT_EQ(std::memcmp(a.cull, b.cull, sizeof a.cull), 0) << "cull codes";
    EXPECT_EQ(std::memcmp(&a.normal, &b.normal, sizeof a.normal), 0) << "current normal";
    EXPECT_EQ(a.cycles, b.cycles) << "cycle estimate";
}

// Fills the vertex buffer with a recognisable pattern so that a slot a load skips
// shows up in the comparison.
void PoisonVertexBuffer() {
    for (uint32_t i = 0; i < kVertexSlotCount; i++) {
        g_modelPositions[i] = {-7.0f, -7.0f, -7.0f, 1.0f};
        g_clipPositions[i] = g_projectedPositions[i] = {9.0f, 9.0f, 9.0f, 9.0f};
        g_vertexColors[i] = 0xDEADBEEF;
        g_vertexFogDepths[i] = -3.0f;
        g_vertexTexCoords[i] = {-5.0f, -5.0f};
        g_vertexClipFlags[i] = 0xFF;
        g_vertexCullCodes[i] = 77;
    }
    // The normal and the cycle count carry over between loads, so both must restart from the same
    // values for two loads to be comparable.
    g_currentNormal = {0.25f, 0.5f, 0.75f, 0.0f};
    g_runtimeState.rspCycles = 0;
}

// One combination of state and run. `first` and `count` are what the loader is asked for; the slot
// limit or the end of RDRAM may leave fewer vertices loaded.
struct Scene {
    const char* name;
    int matrices; // 0 scaled ortho, 1 perspective, 2 random, 3 w of zero, 4 viewer inside
    int lights;   // directional lights (0 = unlit)
    bool texGen, linear, fog, shade, winFrame;
    uint32_t hackId;
    uint32_t microcode;
    uint32_t addressOffset; // added to the word-aligned load address
    uint32_t first, count;
    bool atRdramEnd;             // the run starts four vertices before the end of RDRAM
    bool lastNormalZero = false; // the last vertex has the normal (0, 0, 0)
};

// The final field is left out where it keeps its default of false. Of the runs at the end of
// RDRAM, the one with offset 0 has four readable vertices and the one with offset 16 has three,
// though both ask for 12.
const Scene kScenes[] = {
    {"unlit ortho", 0, 0, false, false, false, true, false, 0, 5, 0, 0, 32, false},
    {"unlit primitive colour", 0, 0, false, false, false, false, false, 0, 2, 0, 3, 20, false},
    {"unlit perspective with fog", 1, 0, false, false, true, true, false, 0, 5, 0, 0, 80, false},
    {"random matrices, one light", 2, 1, false, false, false, true, false, 0, 5, 0, 0, 40, false},
    {"random matrices, two lights, fog", 2, 2, false, false, true, true, false, 0, 5, 0, 10, 30,
     false},
    {"seven lights with texture generation", 1, 7, true, false, false, true, false, 0, 5, 0, 0, 48,
     false},
    {"linear texture generation", 2, 3, true, true, false, true, false, 0, 5, 0, 0, 48, false},
    {"lit in frame mode", 1, 2, false, false, false, true, true, 0, 5, 0, 0, 16, false},
    {"point-light game", 1, 2, false, false, false, true, false, 34, 5, 0, 0, 16, false},
    {"w of zero", 3, 1, false, false, true, true, false, 0, 5, 0, 0, 16, false},
    {"viewer inside the geometry", 4, 1, false, false, true, true, false, 0, 5, 0, 0, 64, false},
    {"half-word aligned run", 1, 2, false, false, false, true, false, 0, 5, 2, 0, 24, false},
    {"byte aligned run", 2, 0, false, false, true, true, false, 0, 5, 1, 5, 24, false},
    {"run past slot 79", 1, 1, false, false, false, true, false, 0, 5, 0, 70, 20, false},
    {"run reaching the end of RDRAM", 1, 1, false, false, true, true, false, 0, 5, 0, 0, 12, true},
    // Runs whose last group of four is short, in each mode the loader serves.
    {"one vertex", 1, 2, false, false, true, true, false, 0, 5, 0, 7, 1, false},
    {"three unlit vertices", 2, 0, false, false, false, true, false, 0, 5, 0, 0, 3, false},
    {"five vertices of primitive colour with fog", 1, 0, false, false, true, false, false, 0, 2, 0,
     9, 5, false},
    {"nine lit vertices with fog and texture generation", 2, 3, true, false, true, true, false, 0,
     5, 0, 1, 9, false},
    {"eleven vertices, linear generation and fog", 1, 2, true, true, true, true, false, 0, 5, 0, 4,
     11, false},
    {"sixteen lights", 2, 16, false, false, false, true, false, 0, 5, 0, 0, 21, false},
    {"lit in frame mode with texture generation", 2, 2, true, false, true, true, true, 0, 5, 0, 0,
     7, false},
    {"six lit vertices with texture generation", 1, 1, true, false, false, true, false, 0, 5, 0, 40,
     6, false},
    {"unlit in frame mode with fog", 1, 0, false, false, true, false, true, 0, 2, 0, 0, 9, false},
    {"point-light game with fog and texture generation", 1, 4, true, false, true, true, false, 34,
     5, 0, 0, 13, false},
    {"byte aligned run of seven, lit", 1, 2, false, false, true, true, false, 0, 5, 3, 2, 7, false},
    {"half-word aligned run of two", 2, 0, false, false, false, true, false, 0, 5, 2, 0, 2, false},
    {"three vertices reaching the end of RDRAM", 1, 1, false, false, true, true, false, 0, 5, 16, 0,
     12, true},
    {"eight lit vertices, the last with no normal", 2, 2, false, false, false, true, false, 0, 5, 0,
     0, 8, false, true},
};

class VertexSseTest : public RenderTest {
  protected:
    // Sets every field a scene varies, so nothing carries over from the scene before. The
    // generator does carry over: adding or moving a scene changes the random data of those after
    // it.
    void SetUpScene(const Scene& s, std::mt19937& rng) {
        std::uniform_real_distribution<float> coef(-2, 2), unit(-1, 1);
        Matrix4 mv = IdentityMatrix(), pr = IdentityMatrix();
        switch (s.matrices) {
        case 0:
            pr = DiagonalMatrix(0.001f, 0.002f, 0.0005f, 1);
            break;
        case 1: // perspective: w = -z / 100 + 1.5
            // The vertex at the origin has z = -3000 after the modelview, so w = 30 + 1.5 = 31.5.
            // One at z = 4000 ends at z = 1000 with w = -8.5, so both signs occur.
            mv = Translation(10, -20, -3000);
            pr = DiagonalMatrix(1.2f, 1.6f, -1.01f, 0);
            pr.m[2][3] = -0.01f;
            pr.m[3][2] = -2;
            pr.m[3][3] = 1.5f;
            break;
        case 2:
            for (auto& row : mv.m)
                for (float& v : row)
                    v = coef(rng);
            for (auto& row : pr.m)
                for (float& v : row)
                    v = coef(rng);
            pr.m[3][3] = 50000;
            break;
        case 3:
            // With the identity modelview this makes w exactly 0 for each vertex, which sends the
            // whole run through the masked division.
            pr = DiagonalMatrix(1, 1, 1, 0);
            break;
        default: // w changes sign across the vertices
            pr = DiagonalMatrix(0.01f, 0.01f, 0.01f, 0);
            // w is z * 0.0001: 0.4 at z = 4000, -0.4 at z = -4000, and 0 for the vertex at the
            // origin.
            pr.m[2][3] = 0.0001f;
            break;
        }
        render_->LoadModelViewMatrix(mv, false, true);
        render_->LoadProjectionMatrix(pr, false, true);

        g_rsp.lightingOn = s.lights > 0;
        g_rsp.texGenOn = s.texGen;
        g_rsp.fogOn = s.fog;
        g_rsp.microcodeType = s.microcode;
        g_rsp.ambientColor[0] = 12;
        g_rsp.ambientColor[1] = 40;
        g_rsp.ambientColor[2] = 90;
        g_rdp.geometryMode = (s.shade ? kGeometryShade : 0) | (s.fog ? kGeometryFog : 0) |
                             (s.linear ? kGeometryTexGenLinear : 0);
        g_rdp.primitiveColor = 0x8899AABB;
        g_pluginOptions.WinFrameMode = s.winFrame;
        g_gameHackId = s.hackId;
        // Gives a fog minimum of 0.2 and a maximum of 0.8, by the same scale that takes 750 to 0.5
        // and 1000 to 1.
        ComputeFogRange(600, 900);
        g_lightCount = uint32_t(s.lights);
        // Fills the whole table whatever s.lights is, so no record of an earlier scene survives.
        for (uint32_t j = 0; j < kLightCount; j++) {
            StoreLightColor(j, uint32_t(rng()) & 0xFFFFFF00);
            // Light 1 has no direction; the point-light game also gets point lights.
            const bool point = s.hackId == 34 && j % 2 == 0;
            if (j == 1) {
                // A zero direction makes the product 0, which passes the test for facing lights
                // but adds nothing to the colour.
                StoreLightDirection(j, 0, 0, 0, 0);
            } else if (point) {
                StoreLightDirection(j, coef(rng) * 100, coef(rng) * 100, coef(rng) * 100, 1);
            } else {
                StoreLightDirection(j, unit(rng), unit(rng), unit(rng), 0);
            }
        }
    }

    // Writes `count` vertices at `address`; returns the address.
    uint32_t PutVertices(const Scene& s, std::mt19937& rng) {
        std::uniform_int_distribution<int> coord(-4000, 4000), texel(-32768, 32767), byte(0, 255);
        const uint32_t address =
            s.atRdramEnd ? g_rdramSize - 4 * 16 + s.addressOffset : 0x10000 + s.addressOffset;
        // Stops at the end of RDRAM, so a run placed there gets fewer vertices written than
        // s.count, and the loader must stop at the same place.
        for (uint32_t n = 0; n < s.count && address + 16 * n + 16 <= g_rdramSize; n++) {
            // A few vertices on the clip boundary and at the origin.
            int16_t x = int16_t(coord(rng)), y = int16_t(coord(rng)), z = int16_t(coord(rng));
            if (n == 1) x = y = z = 0;
            // Through the ortho scene's x scale of 0.001 this lands on the clip edge at 1.
            if (n == 2) x = 1000, y = -1000;
            uint8_t r = uint8_t(byte(rng)), g = uint8_t(byte(rng)), b = uint8_t(byte(rng));
            // Without these zeros the random bytes would hardly ever give a normal of zero length.
            // Being last, it is also the normal expected in g_currentNormal afterwards.
            if (s.lastNormalZero && n + 1 == s.count) r = g = b = 0;
            PutVertex(address + 16 * n, x, y, z, int16_t(texel(rng)), int16_t(texel(rng)), r, g, b,
                      uint8_t(byte(rng)));
        }
        return address;
    }
};

TEST_F(VertexSseTest, SameBitsAsTheEarlierSseForm) {
    std::mt19937 rng(21);
    for (const Scene& s : kScenes) {
        SetUpScene(s, rng);
        const uint32_t address = PutVertices(s, rng);
        // Poisoned before each of the two loads; otherwise the second could skip a slot and pass
        // on what the first had left there.
        PoisonVertexBuffer();
        earlier_sse::ProcessVertexData(address, s.first, s.count);
        const VertexBufferCopy expected = VertexBufferCopy::Take();
        PoisonVertexBuffer();
        ProcessVertexDataSse(address, s.first, s.count);
        const VertexBufferCopy actual = VertexBufferCopy::Take();
        SCOPED_TRACE(s.name);
        ExpectSameBits(expected, actual);
        // Guards against an empty success: two loads that both refused the run would leave
        // identical poison.
        EXPECT_GT(actual.cycles, 0u);
    }
}

TEST_F(VertexSseTest, AgreesWithThePlainFormWithinItsPrecision) {
    std::mt19937 rng(22);
    for (const Scene& s : kScenes) {
        SetUpScene(s, rng);
        const uint32_t address = PutVertices(s, rng);
        PoisonVertexBuffer();
        ProcessVertexDataGeneric(address, s.first, s.count);
        const VertexBufferCopy plain = VertexBufferCopy::Take();
        PoisonVertexBuffer();
        ProcessVertexDataSse(address, s.first, s.count);
        const VertexBufferCopy sse = VertexBufferCopy::Take();
        // An assertion that ends the test, because with unequal runs the loop below would compare
        // loaded slots with poison.
        ASSERT_EQ(sse.cycles, plain.cycles) << s.name; // the same vertices loaded
        for (uint32_t i = 0; i < kVertexSlotCount; i++) {
            SCOPED_TRACE(testing::Message() << s.name << ", slot " << i);
            // Converting 16-bit integers to float is exact, so both forms must give the same bits.
            EXPECT_EQ(std::memcmp(&sse.model[i], &plain.model[i], sizeof(Vector4)), 0);
            const float* pc = &plain.clip[i].x;
            const float* sc = &sse.clip[i].x;
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(sc[k], pc[k], 1e-3f * (1 + std::fabs(pc[k])));
            const Vector4& pp = plain.projected[i];
            const Vector4& sp = sse.projected[i];
            // x / w is exact in both; only rhw is approximate (12 bits) in the SSE form.
            EXPECT_NEAR(sp.x, pp.x, 1e-4f * (1 + std::fabs(pp.x)));
            EXPECT_NEAR(sp.y, pp.y, 1e-4f * (1 + std::fabs(pp.y)));
            EXPECT_NEAR(sp.z, pp.z, 1e-4f * (1 + std::fabs(pp.z)));
            // Purely relative and somewhat wider than the estimate's error of 1.5 / 4096. Where w
            // was 0 the allowance is 0 too, so both must give exactly 0.
            EXPECT_NEAR(sp.w, pp.w, std::fabs(pp.w) / 2048);
            EXPECT_NEAR(sse.fog[i], plain.fog[i], 1e-4f * (1 + std::fabs(plain.fog[i])));
            // A flag switches at 1, so a difference in the last bits of x / w could flip it. Such
            // vertices are left out of the flag comparison only.
            const bool nearEdge =
                std::fabs(std::fabs(pp.x) - 1) < 1e-3f || std::fabs(std::fabs(pp.y) - 1) < 1e-3f;
            if (!nearEdge) {
                EXPECT_EQ(sse.flags[i], plain.flags[i]);
            }
            EXPECT_EQ(sse.cull[i], plain.cull[i]);
            // Lit colours: rounding against truncation plus the approximate normal.
            // Fog alpha: z * 255 truncated, z a division in one form and a product in the other.
            const int colourLimit = s.lights > 0 && !s.winFrame ? 2 : 0, alphaLimit = s.fog ? 1 : 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = int((plain.colors[i] >> shift) & 0xFF),
                          b = int((sse.colors[i] >> shift) & 0xFF);
                EXPECT_LE(std::abs(a - b), shift == 24 ? alphaLimit : colourLimit)
                    << "shift " << shift;
            }
            // Generated coordinates follow the approximate normal (about 5e-4 per component);
            // acos magnifies that near +-1.
            const float texLimit = !(s.texGen && s.lights > 0) ? 0.0f : (s.linear ? 0.015f : 5e-4f);
            EXPECT_NEAR(sse.tex[i].s, plain.tex[i].s, texLimit);
            EXPECT_NEAR(sse.tex[i].t, plain.tex[i].t, texLimit);
        }
    }
}

} // namespace
