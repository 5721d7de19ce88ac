// The Direct3D side of the vertex-shader path: the shader, its vertex declaration and
// the indexed draw of a triangle batch.
#pragma once

struct IDirect3DVertexShader9;
struct IDirect3DVertexDeclaration9;

extern IDirect3DVertexShader9* g_vertexShader;
extern IDirect3DVertexDeclaration9* g_vertexDeclaration;

// The vs_1_1 text the shader is assembled from.
extern const char* const g_vertexShaderText;

// Assembles and creates the shader and its declaration and loads the fixed constants;
// false (with nothing kept) when any step fails. Assembler messages go to the debug sink.
bool AssembleAndSetVertexShader();
// Releases and forgets the shader and the declaration.
void ReleaseVertexShader();
// The batch in g_triangleIndices over g_shaderVertices, with the per-draw constants.
bool DrawVertexShaderBatch();
