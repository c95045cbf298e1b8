#pragma once

void RunShow();
