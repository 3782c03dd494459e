// Small vector helpers on three doubles for the topology utilities.
#pragma once

#include <cmath>

namespace vek {
namespace topology {

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  static Vector3 From(const double* v) { return {v[0], v[1], v[2]}; }
  void CopyTo(double* v) const {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }
// The vector divided by its length; a zero vector stays zero.
inline Vector3 UnitOrZero(const Vector3& a) {
  const double length = Length(a);
  return length == 0.0 ? a : a * (1.0 / length);
}

}  // namespace topology
}  // namespace vek
