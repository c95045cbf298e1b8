// The music of the show: its songs, the fade between them and every call into the sound
// kit. All of it runs on the main thread.
#pragma once

#include <cstdint>

// The compiled show's songs, and the most a built report may have.
inline constexpr int32_t SONG_COUNT = 4;
inline constexpr int32_t SONG_LIMIT = 8;
extern const char* const defaultMusicFiles[SONG_COUNT];

// File names of the songs, by song number: the compiled four until a built report
// replaces them.
extern const char* const* musicFiles;
extern int32_t musicFileCount;

extern int soundReady;        // the kit started
extern int32_t playerKind;    // 0 nothing, 1 the S3M player, 2 the MOD/XM player
extern int32_t currentSong;   // last started by the fade logic; -1 none
extern int32_t wantedSong;    // -1 none
extern int32_t musicVolume;   // 0 silent to 63 full
extern int32_t targetVolume;  // 0 or 63
extern int32_t lastFadeStep;  // GetTime() of the last fade step

void InitSound();
int PlayMusicFile(const char* name);
void StopMusic();
void CloseSound();
void SelectSong(int32_t n);
void UpdateMusic();
void SetPlayerVolume(int32_t v);
