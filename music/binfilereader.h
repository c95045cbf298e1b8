// The program's streams as the sound kit reads them: a binfile behind the kit's own reader
// interface, and the kit's loaders on a binfile.
#pragma once

#include <cstdint>

#include "platform/machine.h"

class binfile;

class binfilereader_c final : public ims::reader_c {
  public:
    // The loaders and the module library make many small reads: while the adapter lives, a
    // stream with a buffer under 4096 bytes borrows one of 16384.
    explicit binfilereader_c(binfile& file);
    ~binfilereader_c() override;
    binfilereader_c(const binfilereader_c&) = delete;
    binfilereader_c& operator=(const binfilereader_c&) = delete;

    int32_t size() override;
    int32_t read(void* destination, int32_t count) override;
    int32_t seek(int32_t position) override;
    int32_t tell() override;

  private:
    binfile& file;
    bool usable;
    int previousBuffer = 0;
};

// ims::LoadS3M, LoadMOD, LoadXM and LoadIT on a binfile (the stream stays open, at its start).
int LoadS3MFile(imsmodule_t& module, binfile& file);
int LoadMODFile(imsmodule_t& module, binfile& file);
int LoadXMFile(imsmodule_t& module, binfile& file);
int LoadITFile(imsmodule_t& module, binfile& file);
