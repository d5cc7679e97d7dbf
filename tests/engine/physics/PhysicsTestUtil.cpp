#include "PhysicsTestUtil.h"

namespace mf::test {

MF_REFLECT(TriggerRecorder) {}

}  // namespace mf::test
