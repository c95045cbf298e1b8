// The browser host's parts, shared by its event loop (host_web), its screen (video_web) and
// its audio output (audio_web). The page's side of each lives in site/kw3page.js.
#pragma once

namespace machine::webhost {

// Mixes what the audio output needs to stay a little ahead of the browser's playback (or,
// before the page may play sound, what the clock says has passed, unheard). Called at
// service points: the page has one thread, so the kit's mixer runs on the program's flow.
void FeedAudio();

// Closes the audio output at the end of the run.
void ShutdownAudio();

}  // namespace machine::webhost
