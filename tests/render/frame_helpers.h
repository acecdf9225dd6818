// Helpers for tests of the plan view's primitive list: a sized view, frame parameters, and
// look-ups of primitives by what they depict.
#pragma once

#include <vector>

#include "render/mapview.h"
#include "render/planview.h"
#include "render/primitives.h"

namespace tessaly::test {

// A width x height view at `zoom` whose centre is the map point (cx, cy).
inline MAPVIEW ViewAt(double cx, double cy, double zoom, int32_t width = 200, int32_t height = 200,
                      const RENDEROPTIONS& options = {}) {
  MAPVIEW view;
  EXPECT_TRUE(SetViewSize(view, width, height, options));
  SetZoom(view, zoom, options);
  CentreViewAt(view, cx, cy);
  return view;
}

inline REDRAWPARAMS FrameAt(double cx, double cy, double zoom, int32_t editMode = EM_ANY) {
  REDRAWPARAMS p;
  p.view = ViewAt(cx, cy, zoom);
  p.editMode = editMode;
  return p;
}

template <class T>
std::vector<const T*> WithRole(const std::vector<T>& prims, PRIMROLE role, int32_t object = -2) {
  std::vector<const T*> found;
  for (const T& p : prims)
    if (p.style.role == role && (object == -2 || p.style.object == object)) found.push_back(&p);
  return found;
}

// The palette entries used by primitives of the role, in list order.
template <class T>
std::vector<int> EntriesOf(const std::vector<T>& prims, PRIMROLE role, int32_t object = -2) {
  std::vector<int> entries;
  for (const T* p : WithRole(prims, role, object)) entries.push_back(p->style.entry);
  return entries;
}

}  // namespace tessaly::test
