/*
 * Registers the recorder's label and Ping by name, and stages the early variant at -100.
 */
#include "tests/engine/scene/Recorder.h"

namespace mf::test {

MF_REFLECT(Recorder) {
    MF_FIELD(label);
    MF_METHOD(Ping);
}

MF_REFLECT(EarlyRecorder) {
    t.Base<Recorder>();
    t.Stage(-100);
}

}  // namespace mf::test
