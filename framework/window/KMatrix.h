#pragma once
// 4 x 4 float matrix, row-major, row vectors (a point is multiplied on the left), and the light
// record of the window's fixed-function lighting.

#include <cstring>

struct KMatrix {
    float m[4][4];

    void setIdentity() {
        std::memset(m, 0, sizeof m);
        m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    }
    // Identity with the translation row (-0.5, +0.5, 0): moves pixel centres onto pixel corners.
    void setHalfPixelOffset() {
        setIdentity();
        m[3][0] = -0.5f;
        m[3][1] = 0.5f;
    }
    // out = this x b. `out` must not be one of the operands.
    void multiply(KMatrix *out, const KMatrix &b) const {
        out->setIdentity();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += m[i][k] * b.m[k][j];
                out->m[i][j] = sum;
            }
    }
};

struct KLight {
    int type;  // 1 directional, anything else a point light
    float diffuse[4];
    float position[3];
    float direction[3];
    float attenuation[3];  // constant, linear, quadratic
};
