#pragma once

void GagScreen();
