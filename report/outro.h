#pragma once

void PlayOutro();
