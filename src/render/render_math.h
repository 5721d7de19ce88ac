// 4x4 row-major matrices in the row-vector convention (p x M; A x B applies A first).
#pragma once

#include <xmmintrin.h>

struct alignas(16) Matrix4 {
    float m[4][4];
};

struct alignas(16) Vector4 {
    float x, y, z, w;
};

inline Matrix4 IdentityMatrix() {
    Matrix4 r{};
    for (int i = 0; i < 4; i++) r.m[i][i] = 1.0f;
    return r;
}

inline Matrix4 DiagonalMatrix(float a, float b, float c, float d) {
    Matrix4 r{};
    r.m[0][0] = a;
    r.m[1][1] = b;
    r.m[2][2] = c;
    r.m[3][3] = d;
    return r;
}

// r[i][j] = ((a[i][0] b[0][j] + a[i][1] b[1][j]) + a[i][2] b[2][j]) + a[i][3] b[3][j], a row
// of four lanes at a time: each lane's products and sums are the same, in the same order.
inline Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b) {
    const __m128 b0 = _mm_load_ps(b.m[0]), b1 = _mm_load_ps(b.m[1]), b2 = _mm_load_ps(b.m[2]),
                 b3 = _mm_load_ps(b.m[3]);
    Matrix4 r;
    for (int i = 0; i < 4; i++) {
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[i][0]), b0),
                                                            _mm_mul_ps(_mm_set1_ps(a.m[i][1]), b1)),
                                                 _mm_mul_ps(_mm_set1_ps(a.m[i][2]), b2)),
                                      _mm_mul_ps(_mm_set1_ps(a.m[i][3]), b3));
        _mm_store_ps(r.m[i], sum);
    }
    return r;
}

inline Matrix4 TransposeMatrix(const Matrix4& a) {
    Matrix4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) r.m[i][j] = a.m[j][i];
    return r;
}

// (x, y, z, 1) x M.
inline Vector4 TransformPoint(float x, float y, float z, const Matrix4& m) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
            x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}
