#pragma once

class vesa_c {
  public:
    vesa_c();
    virtual ~vesa_c();
    int SetMode(int width, int height, int bitsPerPixel);
};
