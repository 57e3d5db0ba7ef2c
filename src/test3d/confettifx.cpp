// confettifx.cpp - confetti in the drops: CONFETTI_PIECES small paper
// squares in gold, ivory and rose tumbling down across the view, drawn
// between the spiral and the cake, so the cake and the couple stand in
// front of them.
//
// "confetti:amount" (0..1) is the share of the pieces shown (0 draws
// nothing at all); "confetti:fall" is how far they have fallen, in view
// heights, and the choreography steps it on every beat. Each piece's place,
// speed, size, flutter and colour come from its index alone, so a row always
// gives the same picture.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "kestrum1.0/BassSync.h"
#include "kestrum1.0/Kestrum.h"
#include "kestrum1.0/Mesh.h"
#include "test3d/test3d.h"

using namespace KestrumSpace;

namespace {

constexpr int CONFETTI_PIECES = 240;
constexpr float TWO_PI = 6.2831853f;
// The view's width over its height: pieces are square on screen.
constexpr float VIEW_ASPECT = 16.0f / 9.0f;
// A piece falls from just above the view to just below it, then comes back.
constexpr float FALL_SPAN = 2.2f;

const float COLOURS[3][3] = {{0.95f, 0.78f, 0.35f}, {1.0f, 0.97f, 0.9f}, {0.96f, 0.55f, 0.66f}};

// A number in 0..1 from the piece's index and which property it is for.
float unitHash(uint32_t index, uint32_t salt) {
  uint32_t h = index * 0x9E3779B1u ^ (salt + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return float(h & 0xFFFFFFu) / float(0x1000000u);
}

int colourOf(int i) { return int(unitHash(i, 5) * 3.0f) % 3; }

// The piece's four corners, counter-clockwise, into `out`.
glm::vec2* pieceCorners(glm::vec2* out, int i, float fall) {
  float x0 = unitHash(i, 1) * 2.0f - 1.0f;
  float start = unitHash(i, 2);
  float speed = 0.6f + 0.8f * unitHash(i, 3);
  float size = 0.012f + 0.012f * unitHash(i, 4);

  float travelled = fall * speed + start * FALL_SPAN;
  float y = FALL_SPAN * 0.5f - std::fmod(travelled, FALL_SPAN);
  float x = x0 + 0.04f * std::sin(TWO_PI * (travelled * 0.7f + start));
  // The paper tumbles: its height swings through zero as it flips over.
  float spin = TWO_PI * (travelled * 1.3f + unitHash(i, 6));
  float angle = TWO_PI * unitHash(i, 7);
  float halfW = size / VIEW_ASPECT, halfH = size * std::fabs(std::cos(spin)) + 0.002f;
  float c = std::cos(angle), s = std::sin(angle);

  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& k : corners) {
    float px = k[0] * halfW * VIEW_ASPECT, py = k[1] * halfH;  // turned in square units
    *out++ = glm::vec2(x + (px * c - py * s) / VIEW_ASPECT, y + px * s + py * c);
  }
  return out;
}

// The GL buffers of the pieces: the two triangles of each quad of four
// corners, made on the first draw and kept, and the corners, refilled each
// frame.
struct PieceBuffers {
  GLuint corners = 0, triangles = 0;
};

PieceBuffers pieceBuffers() {
  static PieceBuffers buffers;
  if (!buffers.triangles) {
    glGenBuffers(1, &buffers.corners);
    glGenBuffers(1, &buffers.triangles);
    std::vector<uint16_t> indices;
    for (int q = 0; q < CONFETTI_PIECES; ++q)
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(4 * q + k));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.triangles);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(uint16_t) * indices.size(), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  return buffers;
}

}  // namespace

void confettifx(double row) {
  Kestrum* e = Kestrum::getInstance();
  float amount = e->m_pBassSync->getValue("confetti:amount", row);
  if (!(amount > 0.0f)) return;
  float fall = e->m_pBassSync->getValue("confetti:fall", row);
  int shown = int(std::lround(std::fmin(amount, 1.0f) * CONFETTI_PIECES));

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  e->setDepthMode(DEPTH_OFF);
  e->setBlendMode(BLEND_OFF);
  e->setCullMode(CULL_OFF);
  glDisable(GL_TEXTURE_2D);

  // The shown pieces' corners grouped by colour, in the order of their
  // indices, so that they overlap as they always have; one draw a colour
  // (a colour per vertex is more than the browser's GL emulation draws
  // right), from buffers rather than vertex by vertex.
  glm::vec2 corners[4 * CONFETTI_PIECES];
  int first[3], count[3];
  glm::vec2* out = corners;
  for (int k = 0; k < 3; ++k) {
    first[k] = int(out - corners) / 4;
    for (int i = 0; i < shown; ++i)
      if (colourOf(i) == k) out = pieceCorners(out, i, fall);
    count[k] = int(out - corners) / 4 - first[k];
  }
  PieceBuffers buffers = pieceBuffers();
  glBindBuffer(GL_ARRAY_BUFFER, buffers.corners);
  glBufferData(GL_ARRAY_BUFFER, sizeof(glm::vec2) * (out - corners), corners, GL_STREAM_DRAW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(glm::vec2), nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.triangles);
  for (int k = 0; k < 3; ++k) {
    if (count[k] == 0) continue;
    glColor4f(COLOURS[k][0], COLOURS[k][1], COLOURS[k][2], 1.0f);
    glDrawElements(GL_TRIANGLES, 6 * count[k], GL_UNSIGNED_SHORT,
                   bufferOffset(6 * sizeof(uint16_t) * first[k]));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}
