// What the platform the game is built for offers, said once. The browser build (WebAssembly, one
// thread) lacks some of the desktop's means, and the features that use them ask here and degrade:
// - threads: none (a threaded build needs cross-origin isolation from every host it is served from).
//   Grass meshes grow in place on the main thread, and the scene starts once the canvas's context
//   is made rather than beside its making; ad loads run in place when they are asked for, their
//   events still reaching the game at the start of the next frame.
// - HTTP: only requests that the frame polls (HttpExchange, on the browser's fetch); no request
//   that waits (PerformHttpRequest does not exist there). The analytics sender is a task the frame
//   polls; ads come from the house network only (the ad server's client waits on its requests, and
//   its video creatives need FFmpeg).
// - loopback audio: OpenAL runs on WebAudio, which renders nothing to memory; the tests that render
//   sound run on the desktop only.
#pragma once

namespace mf {

#ifdef __EMSCRIPTEN__
inline constexpr bool PLATFORM_THREADS = false;
inline constexpr bool PLATFORM_BROWSER = true;
#else
inline constexpr bool PLATFORM_THREADS = true;
inline constexpr bool PLATFORM_BROWSER = false;
#endif

}  // namespace mf
