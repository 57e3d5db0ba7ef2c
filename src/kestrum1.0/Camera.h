// Camera.h - the viewpoint for 3-D drawing, driven by sync tracks.
//
//     Camera camera;                 // eye (0,0,-1) looking at the origin
//     camera.getSyncValues(row);     // "Camera:angle", "Camera:dist", ... at row
//     camera.setMatrices(0);         // projection and modelview; 0 means 16:9
//     ...multiply model transforms onto the modelview and draw...
//
// The eye circles the y axis at "Camera:angle" half-turns and "Camera:dist"
// from it, shifted by "Camera:offset.x/y/z"; it looks at "Camera:tgt.x/y/z"
// with field of view "Camera:fov" degrees, rolled by "Camera:roll" degrees.
// The up vector and the near and far planes keep their defaults.
#pragma once

namespace KestrumSpace {

class Camera {
 public:
  Camera();
  void setDefaults();
  // Reads the ten camera tracks at row through the engine's music driver.
  void getSyncValues(double row);
  // Loads GL_PROJECTION and GL_MODELVIEW and leaves the modelview selected.
  void setMatrices(float aspect);

  float m_eyeX, m_eyeY, m_eyeZ;
  float m_targetX, m_targetY, m_targetZ;
  float m_upX, m_upY, m_upZ;
  float m_near;
  float m_far;
  float m_fov;   // vertical, degrees
  float m_roll;  // about the view axis, degrees
};

}  // namespace KestrumSpace
