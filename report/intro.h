#pragma once

void PlayIntro();
