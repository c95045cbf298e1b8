// The one byte-stream abstraction: every file the program reads goes through a binfile.
// A concrete class supplies only its device (five virtual operations); position, length,
// buffering, error flags, typed and bit access and the numbered control commands live here
// and behave the same for every class.
#pragma once

#include <cstdint>

// Mode bits. 0 means closed.
enum : int32_t {
    BF_OPEN = 1,
    BF_READ = 2,
    BF_WRITE = 4,
    BF_SEEK = 8,
    BF_GROW = 16,
};

// control() commands. Numbers not listed answer 0 and change nothing.
enum : int {
    CTL_POS = 0,
    CTL_WRITEPOS = 1,
    CTL_EOF = 2,
    CTL_WRITEEND = 3,
    CTL_LENGTH = 4,
    CTL_READERR = 9,
    CTL_READERR_RESET = 10,
    CTL_WRITEERR = 11,
    CTL_WRITEERR_RESET = 12,
    CTL_LEFT = 13,
    CTL_LEFT2 = 14,
    CTL_SETBUFFER = 15,
    CTL_BUFFER = 16,
    CTL_BUFFERED = 17,
    CTL_SETWBUFFER = 18,
    CTL_WBUFFER = 19,
    CTL_BUFINDEX = 20,
    CTL_SETFILL = 21,
    CTL_FILL = 22,
    CTL_SETBITORDER = 23,
    CTL_BITORDER = 24,
    CTL_SETWBITORDER = 25,
    CTL_WBITORDER = 26,
    CTL_SETBITFILL = 27,
    CTL_BITFILL = 28,
    CTL_FLUSH = 29,
    CTL_FLUSHDROP = 30,
    CTL_DISCARD = 31,
    CTL_WFLUSH = 32,
    CTL_WFLUSHDROP = 33,
    CTL_WDISCARD = 34,
    CTL_SETTRUNCATE = 36,
    CTL_TRUNCATE = 37,
    CTL_ENDREAD = 42,
    CTL_ENDWRITE = 43,
    CTL_SYNCWRITE = 44,
    CTL_DEVEOF = 49,
    CTL_DEVWRITEEND = 50,
};

// Buffers up to this size live inside the object.
inline constexpr int32_t BF_INLINE_BUFFER = 8;

class binfile {
  public:
    binfile();
    binfile(const binfile&) = delete;
    binfile& operator=(const binfile&) = delete;

  protected:
    // The device. Called only by binfile's own algorithms. Results below 0 count as 0.
    virtual int deviceClose();
    virtual int32_t deviceRead(void* destination, int32_t count);
    virtual int32_t devicePeek(void* destination, int32_t count);
    virtual int32_t deviceWrite(const void* source, int32_t count);
    virtual int32_t deviceSeek(int32_t position);

  public:
    virtual int control(int command, void* pointer, int32_t value);
    // Closes through binfile's own deviceClose only: a class with a device closes the
    // stream in its own destructor, while its deviceClose is still the one that runs.
    virtual ~binfile();

    int close();
    int32_t read(void* destination, int32_t count);
    int32_t peek(void* destination, int32_t count);
    int32_t write(const void* source, int32_t count);
    int32_t seek(int32_t position);
    int32_t seekCur(int32_t delta);
    int32_t seekEnd(int32_t delta);
    int32_t getMode();

    // Hands every later operation on to target. Each of position, writeCount and length
    // that is not -1 is stored into the target; clearMask bits leave the target's mode.
    // A target that would make the chain loop back to this stream is refused (false).
    bool forwardTo(binfile* target, int owns, int32_t clearMask, int32_t position,
                   int32_t writeCount, int32_t length);

    uint8_t getU8();
    int8_t getS8();
    uint16_t getU16();
    int16_t getS16();
    uint16_t getU16BE();
    int16_t getS16BE();
    uint32_t getU32();
    int32_t getS32();
    uint32_t getU32BE();
    int32_t getS32BE();

    uint8_t peekU8();
    int8_t peekS8();
    uint16_t peekU16();
    int16_t peekS16();
    uint16_t peekU16BE();
    int16_t peekS16BE();
    uint32_t peekU32();
    int32_t peekS32();
    uint32_t peekU32BE();
    int32_t peekS32BE();

    bool putU8(uint8_t value);
    bool putU16(uint16_t value);
    bool putU16BE(uint16_t value);
    bool putU32(uint32_t value);
    bool putU32BE(uint32_t value);

    float getF32();
    double getF64();
    double getF80();  // x87 extended precision, rounded to the nearest double
    bool putF32(float value);
    bool putF64(double value);
    bool putF80(double value);

    bool putString(const char* text);
    bool putText(const char* text);
    bool getString(char* buffer, int32_t size);
    bool getStringUntil(char* buffer, int32_t size, int delimiter);

    // n is at most 25; larger requests are cut to 25, n <= 0 reads nothing.
    uint32_t getBits(int n);
    uint32_t peekBits(int n);
    int getBit();
    int peekBit();
    void skipBits(int32_t n);
    void alignBits();
    bool putBits(uint32_t value, int n);
    bool putBit(int value);
    int flushBits();

  protected:
    void openStream(int32_t mode, int32_t position, int32_t length);
    void dropBuffers();
    // True while operations go to another stream; classes with extra control commands
    // pass those on instead of answering them themselves.
    bool forwarding() const { return forwardTarget != nullptr; }

  private:
    // What a flush does with bytes the device would not take, the three flush commands:
    // FLUSH_KEEP (CTL_FLUSH) keeps them for a later try, FLUSH_DROP (CTL_FLUSHDROP) drops
    // them and marks a write error, FLUSH_DISCARD (CTL_DISCARD) drops them as well and on a
    // sequential stream also what is buffered, unread or unwritten.
    enum flushmode_t { FLUSH_KEEP, FLUSH_DROP, FLUSH_DISCARD };

    binfile* finalTarget();
    bool seekable() const { return (mode & BF_SEEK) != 0; }
    int32_t bufferedRead(uint8_t* destination, int32_t count);
    int32_t bufferedReadUpTo(uint8_t* destination, int32_t count);
    int32_t readAny(void* destination, int32_t count, bool advance);
    int32_t writeSeekable(const uint8_t* source, int32_t count);
    int32_t copyIntoBuffer(const uint8_t* source, int32_t count);
    int flush(flushmode_t flushMode, bool positionDevice = true);
    int flushWrite(flushmode_t flushMode);
    int setBuffer(int32_t capacity);
    void releaseBuffer();
    void applyFill(uint8_t* destination, int32_t missing);
    uint32_t gatherBits(int n, bool advance);
    int setBitFlag(int32_t& field, int32_t value);

    uint8_t inlineBuffer[BF_INLINE_BUFFER];
    uint8_t* buffer;
    int32_t bufferCapacity;
    int32_t bufferFill;
    int32_t bufferIndex;
    int32_t bufferStart;
    int32_t dirty;
    uint8_t inlineWriteBuffer[BF_INLINE_BUFFER];
    uint8_t* writeBuffer;
    int32_t writeCapacity;
    int32_t writeFill;
    int32_t readBitOrder;
    int32_t savedByte;
    int32_t writeBitOrder;
    int32_t pendingBitCount;
    int32_t pendingBits;
    int32_t bitFill;
    int32_t fillByte;
    int32_t readError;
    int32_t writeError;
    int32_t position;
    int32_t writeCount;
    int32_t length;
    binfile* forwardTarget;
    int32_t ownsTarget;
    int32_t mode;
    int32_t bitPosition;
};
