#pragma once
// Tags come from content; a test that builds its objects by hand sets them with this.

#include <string>

#include "runtime/core/access.h"

namespace rw::test {

inline void tag(SceneObject& object, const std::string& tag) {
    detail::EngineAccess::set_tag(object, tag);
}

}  // namespace rw::test
