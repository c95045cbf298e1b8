// The browser host's audio output (audio_web), fed by its event loop (host_web). The page's
// side of each of the host's parts lives in site/kw3page.js.
//
// The host is written on the page's canvas, events and Web Audio directly rather than over
// SDL2's Emscripten support: the host needs little of SDL (one picture, a few keys, one
// audio stream), and SDL's audio there runs its callback from a ScriptProcessorNode in
// blocks of the kit's size (23 ms) on the page's one thread, where any longer turn of the
// program leaves a gap. Here the host schedules exactly timed buffers a little ahead of playback
// itself, and one library fewer has to be built for the browser.
#pragma once

namespace machine::webhost {

// Mixes what the audio output needs to stay a little ahead of the browser's playback (or,
// before the page may play sound, what the clock says has passed, unheard). Called at
// service points: the page has one thread, so the kit's mixer runs on the program's flow.
void FeedAudio();

// Closes the audio output at the end of the run.
void ShutdownAudio();

}  // namespace machine::webhost
