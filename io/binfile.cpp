/*
 * Gives typed, text and bit access to a stream of bytes; the real transfers are made by a small
 * set of device calls, whose defaults here move nothing. Reads and writes go to finalTarget first,
 * so a forwarding stream hands its work to the last one in its chain. On a seekable stream one
 * buffer serves both directions, with position equal to bufferStart + bufferIndex; sequential
 * streams go straight to the device. Bits of an unfinished byte are tracked apart from the buffer,
 * so flushBits has to run before a final flush. Short transfers are recorded in readError and
 * writeError.
 */
#include "io/binfile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "io/endian.h"
#include "platform/machine.h"

namespace {

constexpr int32_t SKIP_PIECE = 256;
// With up to 7 bits already used in the first byte, 25 more make 32, the most that the four-byte
// work area of gatherBits and putBits can hold.
constexpr int BITS_MAX = 25;

int32_t Positive(int32_t r) {
    return r < 0 ? 0 : r;
}

int32_t Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}

int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t ByteSwap(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint32_t LowMask(int n) {
    // Shifting a 32-bit value by 32 is undefined in C++, so the full mask is a case of its own.
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

}  // namespace

binfile::binfile()
    : inlineBuffer{},
      buffer(nullptr),
      bufferCapacity(0),
      bufferFill(0),
      bufferIndex(0),
      bufferStart(0),
      dirty(0),
      inlineWriteBuffer{},
      writeBuffer(nullptr),
      writeCapacity(0),
      writeFill(0),
      readBitOrder(0),
      savedByte(0),
      writeBitOrder(0),
      pendingBitCount(0),
      pendingBits(0),
      bitFill(0),
      fillByte(-1),
      readError(0),
      writeError(0),
      position(0),
      writeCount(0),
      length(0),
      forwardTarget(nullptr),
      ownsTarget(0),
      mode(0),
      bitPosition(0) {}

binfile::~binfile() {
    close();
    // A target whose close failed is still ours to free.
    if (forwardTarget && ownsTarget) delete forwardTarget;
    forwardTarget = nullptr;
    releaseBuffer();
}

// --- device defaults ------------------------------------------------------------------

int binfile::deviceClose() {
    // close() frees the buffers right after deviceClose without writing them, so pending bits and
    // dirty bytes have to go out here; a replacement for this call has the same duty.
    dropBuffers();
    return 0;
}

int32_t binfile::deviceRead(void*, int32_t) {
    return 0;
}
int32_t binfile::devicePeek(void*, int32_t) {
    return 0;
}
int32_t binfile::deviceWrite(const void*, int32_t) {
    return 0;
}
int32_t binfile::deviceSeek(int32_t) {
    return 0;
}

// --- opening and closing --------------------------------------------------------------

void binfile::openStream(int32_t newMode, int32_t newPosition, int32_t newLength) {
    // The stream starts unbuffered until setBuffer is called. Dirty bytes of an earlier use are
    // dropped unwritten and an earlier forwardTarget is merely forgotten, so close() comes first.
    releaseBuffer();
    mode = newMode | BF_OPEN;
    position = newPosition;
    length = newLength;
    writeCount = 0;
    bufferFill = bufferIndex = 0;
    bufferStart = newPosition;
    dirty = 0;
    writeFill = 0;
    bitPosition = 0;
    readBitOrder = writeBitOrder = 0;
    savedByte = 0;
    pendingBitCount = pendingBits = 0;
    bitFill = 0;
    fillByte = -1;
    readError = writeError = 0;
    forwardTarget = nullptr;
    ownsTarget = 0;
}

void binfile::releaseBuffer() {
    if (buffer && buffer != inlineBuffer) delete[] buffer;
    buffer = nullptr;
    bufferCapacity = bufferFill = bufferIndex = 0;
    dirty = 0;
    if (writeBuffer && writeBuffer != inlineWriteBuffer) delete[] writeBuffer;
    writeBuffer = nullptr;
    writeCapacity = writeFill = 0;
}

// While forwarding, only the target is closed and detached; the stream's own device and mode stay
// as they are. A failed close leaves the target attached or the mode set, so it can be tried
// again.
int binfile::close() {
    if (forwardTarget) {
        const int r = forwardTarget->close();
        if (r < 0) return r;
        if (ownsTarget) delete forwardTarget;
        forwardTarget = nullptr;
        ownsTarget = 0;
        return 0;
    }
    if (mode == 0) return 0;
    const int r = deviceClose();
    if (r >= 0) {
        releaseBuffer();
        mode = 0;
        position = 0;
        length = 0;
        forwardTarget = nullptr;
    }
    return r;
}

void binfile::dropBuffers() {
    // Bits go first: flushBits may still append a padded byte or step past a partly used one, and
    // what follows relies on the final position.
    flushBits();
    flush(FLUSH_DROP, false);
    bufferFill = 0;
    bufferIndex = 0;
    if (buffer && buffer != inlineBuffer) delete[] buffer;
    buffer = nullptr;
    bufferCapacity = 0;
    if (seekable()) {
        deviceSeek(position);
        bufferStart = position;
    } else {
        flushWrite(FLUSH_DROP);
        if (writeBuffer && writeBuffer != inlineWriteBuffer) delete[] writeBuffer;
        writeBuffer = nullptr;
        writeCapacity = writeFill = 0;
    }
}

// --- forwarding ---------------------------------------------------------------------------

binfile* binfile::finalTarget() {
    binfile* f = this;
    while (f->forwardTarget) f = f->forwardTarget;
    return f;
}

// Sends later calls to target, or ends forwarding when target is null. A target that would lead
// back to this stream is refused, since finalTarget would then never end. For the three numbers -1
// leaves the target's value alone, and clearMask removes bits from the target's mode.
bool binfile::forwardTo(binfile* target, int owns, int32_t clearMask, int32_t newPosition,
                        int32_t newWriteCount, int32_t newLength) {
    for (binfile* t = target; t; t = t->forwardTarget) {
        if (t == this) return false;
    }
    if (forwardTarget && ownsTarget && forwardTarget != target) {
        forwardTarget->close();
        delete forwardTarget;
    }
    forwardTarget = target;
    ownsTarget = (target && owns) ? 1 : 0;
    if (!target) return true;
    if (newPosition != -1) target->position = newPosition;
    if (newWriteCount != -1) target->writeCount = newWriteCount;
    if (newLength != -1) target->length = newLength;
    target->mode &= ~clearMask;
    return true;
}

int32_t binfile::getMode() {
    return finalTarget()->mode;
}

// --- reading -------------------------------------------------------------------------------

void binfile::applyFill(uint8_t* destination, int32_t missing) {
    if (fillByte >= 0 && destination && missing > 0) {
        std::memset(destination, fillByte, static_cast<size_t>(missing));
    }
}

int32_t binfile::bufferedRead(uint8_t* destination, int32_t count) {
    // A device that holds more than the stream's length (a file grown behind our back)
    // must not carry the position past the length.
    int32_t missing = 0;
    if (seekable() && count > length - position) {
        // With position 90, length 100 and count 16, missing becomes 6 and count 10; the last 6
        // bytes can only get the fill value, and readError is set even if the device holds more.
        missing = count - (length - position);
        count = length - position;
    }
    const int32_t r = count > 0 ? bufferedReadUpTo(destination, count) : 0;
    if (missing > 0) {
        readError = 1;
        applyFill(destination + r, count - r + missing);
    }
    return r;
}

int32_t binfile::bufferedReadUpTo(uint8_t* destination, int32_t count) {
    // Without a buffer the device already stands at position, so bytes go straight to the
    // destination. A sequential stream has no length to stop it here, so its position is held at
    // INT32_MAX instead.
    if (!buffer || !seekable()) {
        if (!seekable() && position > INT32_MAX - count) count = INT32_MAX - position;
        const int32_t r = Min(Positive(deviceRead(destination, count)), count);
        position += r;
        if (r < count) {
            readError = 1;
            applyFill(destination + r, count - r);
        }
        return r;
    }

    if (count > bufferFill - bufferIndex && bufferFill < bufferCapacity) {
        // copyIntoBuffer may have extended the buffer without moving the device, so the device is
        // first put where the buffer ends.
        if (dirty) deviceSeek(bufferStart + bufferFill);
        const int32_t room = bufferCapacity - bufferFill;
        bufferFill += Min(Positive(deviceRead(buffer + bufferFill, room)), room);
    }
    // Example with a full buffer of 8, index 6 and count 5: 2 bytes come from the buffer, flush
    // empties it, 8 new ones are read and 3 of them copied, leaving bufferIndex at 3. With count
    // 12 the remaining 10 go directly to the destination.
    const int32_t t = Min(count, bufferFill - bufferIndex);
    if (t > 0) std::memcpy(destination, buffer + bufferIndex, static_cast<size_t>(t));
    bufferIndex += t;
    position += t;
    if (t == count) return count;

    flush(FLUSH_KEEP);
    const int32_t rest = count - t;
    int32_t got = 0;
    // A buffer that is still filled here holds dirty bytes the device did not take; reading over
    // them would lose them, so nothing more is read.
    if (bufferFill == 0) {
        if (rest >= bufferCapacity) {
            got = Min(Positive(deviceRead(destination + t, rest)), rest);
            bufferStart += got;
        } else {
            bufferFill = Min(Positive(deviceRead(buffer, bufferCapacity)), bufferCapacity);
            got = Min(rest, bufferFill);
            std::memcpy(destination + t, buffer, static_cast<size_t>(got));
            bufferIndex = got;
        }
    }
    if (got < rest) {
        readError = 1;
        applyFill(destination + t + got, rest - got);
    }
    position += got;
    return t + got;
}

// Common path of read and peek on the final stream. A stream without BF_READ, or a count of 0 or
// less, gives 0 and sets no error. A null destination skips bytes, or with peek tells how many
// could be read.
int32_t binfile::readAny(void* destination, int32_t count, bool advance) {
    if (!(mode & BF_READ) || count <= 0) return 0;
    uint8_t scratch[SKIP_PIECE];
    if (!destination && !advance && !seekable()) {
        // A sequential device can only look ahead as far as the scratch area reaches.
        return Min(Positive(devicePeek(scratch, Min(count, SKIP_PIECE))), Min(count, SKIP_PIECE));
    }
    if (!destination) {
        // Nothing to copy into: the bytes pass through a small scratch area instead.
        const int32_t start = position;
        int32_t done = 0;
        while (done < count) {
            const int32_t piece = Min(SKIP_PIECE, count - done);
            const int32_t r = bufferedRead(scratch, piece);
            done += r;
            if (r != SKIP_PIECE) break;
        }
        if (!advance && seekable()) seek(start);
        return done;
    }
    auto* dst = static_cast<uint8_t*>(destination);
    if (!advance && !seekable()) {
        const int32_t r = Min(Positive(devicePeek(dst, count)), count);
        if (r < count) {
            readError = 1;
            applyFill(dst + r, count - r);
        }
        return r;
    }
    const int32_t r = bufferedRead(dst, count);
    // Steps back by what was really read, not by count, so a short peek near the end also returns
    // to its start.
    if (!advance) seekCur(-r);
    return r;
}

int32_t binfile::read(void* destination, int32_t count) {
    binfile* f = finalTarget();
    return f->readAny(destination, count, true);
}

int32_t binfile::peek(void* destination, int32_t count) {
    binfile* f = finalTarget();
    return f->readAny(destination, count, false);
}

// --- writing -------------------------------------------------------------------------------

int32_t binfile::copyIntoBuffer(const uint8_t* source, int32_t count) {
    // Overwrites buffered bytes and appends alike: with fill 8, index 2 and 3 new bytes the index
    // becomes 5 and the fill stays 8. From then on the whole buffer counts as dirty.
    const int32_t n = Min(count, bufferCapacity - bufferIndex);
    if (n <= 0) return 0;
    std::memcpy(buffer + bufferIndex, source, static_cast<size_t>(n));
    bufferIndex += n;
    if (bufferFill < bufferIndex) bufferFill = bufferIndex;
    dirty = 1;
    position += n;
    if (length < position) length = position;
    return n;
}

int32_t binfile::writeSeekable(const uint8_t* source, int32_t count) {
    if (!buffer) {
        const int32_t r = Min(Positive(deviceWrite(source, count)), count);
        position += r;
        if (length < position) length = position;
        return r;
    }
    // A block at least as big as the buffer goes directly to the device once the buffered bytes
    // are out. If those cannot be written, none of the new bytes are taken.
    if (count >= bufferCapacity) {
        flush(FLUSH_KEEP);
        if (bufferFill != 0) return 0;
        const int32_t r = Min(Positive(deviceWrite(source, count)), count);
        bufferStart += r;
        position += r;
        if (length < position) length = position;
        return r;
    }
    int32_t stored = 0;
    // Example with capacity 8, index 6 and count 5: in a dirty buffer 2 bytes fill it up, it is
    // written in one go, and the other 3 start it anew. A clean buffer has nothing to write, so it
    // is just emptied and all 5 go to its front.
    if (count > bufferCapacity - bufferIndex) {
        if (dirty) {
            stored = copyIntoBuffer(source, count);
            flush(FLUSH_KEEP);
        } else {
            flush(FLUSH_KEEP);
        }
    }
    stored += copyIntoBuffer(source + stored, count - stored);
    return stored;
}

// Returns the bytes accepted, which on a buffered stream may not have reached the device yet; a
// failure there shows only at a later flush. Anything cut off by the limit or refused sets
// writeError.
int32_t binfile::write(const void* source, int32_t count) {
    binfile* f = finalTarget();
    if (f != this) return f->write(source, count);
    if (!(mode & BF_WRITE) || count <= 0 || !source) return 0;
    int32_t wanted = count;
    if (seekable()) {
        // Without BF_GROW the stream never gets longer; with it, positions stay in int32.
        const int32_t limit = (mode & BF_GROW) ? INT32_MAX - position : length - position;
        if (wanted > limit) wanted = limit;
    } else if (wanted > INT32_MAX - writeCount) {
        wanted = INT32_MAX - writeCount;
    }
    int32_t stored = 0;
    if (wanted > 0) {
        if (seekable()) {
            stored = writeSeekable(static_cast<const uint8_t*>(source), wanted);
        } else {
            stored = Min(Positive(deviceWrite(source, wanted)), wanted);
            writeCount += stored;
        }
    }
    if (stored < count) writeError = 1;
    return stored;
}

// --- buffer flushing ----------------------------------------------------------------------

int binfile::flush(flushmode_t flushMode, bool positionDevice) {
    // On a seekable stream dirty bytes are written in each mode, FLUSH_DISCARD included. The modes
    // differ in what becomes of bytes the device does not take: FLUSH_KEEP holds on to them for
    // another try, the others give them up and set writeError. positionDevice is false when the
    // caller seeks right afterwards.
    int result = 1;
    // Where the device stands after this flush; the buffer's invariant wants it at
    // bufferStart + bufferFill.
    int32_t device = bufferStart + bufferFill;
    if (buffer && dirty) {
        deviceSeek(bufferStart);
        const int32_t w = Min(Positive(deviceWrite(buffer, bufferFill)), bufferFill);
        device = bufferStart + w;
        if (w < bufferFill) {
            if (flushMode == FLUSH_KEEP) {
                // Only bytes before the index may leave the front, or the logical position
                // would fall outside the buffer; rewriting the rest later is harmless.
                const int32_t gone = Min(w, bufferIndex);
                // With 20 bytes buffered, index 12 and 15 taken by the device, 12 leave the
                // buffer, 8 stay and the index becomes 0. dirty stays set, so the next flush seeks
                // and writes again.
                std::memmove(buffer, buffer + gone, static_cast<size_t>(bufferFill - gone));
                bufferStart += gone;
                bufferFill -= gone;
                bufferIndex -= gone;
                return 0;
            }
            writeError = 1;
            result = 0;
            // The lost bytes were the end of the stream, so length shrinks to what was written: a
            // start of 100, a fill of 20 and 5 written give 105, and a position beyond that is
            // pulled back too.
            if (bufferStart + bufferFill == length) {
                length = bufferStart + w;
                if (position > length) position = length;
            }
        }
        dirty = 0;
    }
    if (seekable()) {
        // A buffer dropped before it was used up leaves the device ahead of the logical
        // position; put it back so the next device read continues at the right byte.
        if (positionDevice && buffer && device != position) deviceSeek(position);
        bufferStart = position;
        bufferIndex = bufferFill = 0;
        return result;
    }
    if (flushMode == FLUSH_DISCARD) {
        const int wasEmpty = bufferFill == bufferIndex;
        bufferFill = bufferIndex = 0;
        return wasEmpty;
    }
    return bufferFill == bufferIndex ? 1 : 0;
}

int binfile::flushWrite(flushmode_t flushMode) {
    // Sequential streams write through, so the write buffer never holds anything; the
    // commands still answer as for an empty one.
    if (writeFill == 0) return 1;
    if (flushMode == FLUSH_DISCARD) {
        writeFill = 0;
        return 0;
    }
    const int32_t w = Min(Positive(deviceWrite(writeBuffer, writeFill)), writeFill);
    writeCount += w;
    const int all = w == writeFill;
    if (flushMode == FLUSH_KEEP) {
        std::memmove(writeBuffer, writeBuffer + w, static_cast<size_t>(writeFill - w));
        writeFill -= w;
    } else {
        writeFill = 0;
    }
    return all;
}

int binfile::setBuffer(int32_t capacity) {
    if (capacity < 0) return 0;
    // The old buffer can only be replaced once its dirty bytes are out; if the device refuses
    // some, the call fails and the old buffer stays in use.
    flush(FLUSH_KEEP);
    if (bufferFill != 0) return 0;
    if (!seekable()) {
        // Sequential streams are served unbuffered.
        return capacity == 0 ? 1 : 0;
    }
    if (buffer && buffer != inlineBuffer) delete[] buffer;
    buffer = nullptr;
    bufferCapacity = 0;
    bufferStart = position;
    bufferIndex = bufferFill = 0;
    dirty = 0;
    if (capacity == 0) return 1;
    if (capacity <= BF_INLINE_BUFFER) {
        buffer = inlineBuffer;
    } else {
        // If the memory cannot be had, the stream goes on unbuffered, as buffer and bufferCapacity
        // are already cleared.
        buffer = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)];
        if (!buffer) return 0;
    }
    bufferCapacity = capacity;
    return 1;
}

// --- seeking -------------------------------------------------------------------------------

int32_t binfile::seek(int32_t target) {
    // Targets are held between 0 and length, so seeking never extends a stream; the return value
    // is the position really reached. A sequential stream stays where it is.
    binfile* f = finalTarget();
    if (f != this) return f->seek(target);
    if (!seekable() || target == position) return position;
    if (target < 0) target = 0;
    if (target > length) target = length;
    if (!buffer) {
        int32_t reached = deviceSeek(target);
        if (reached < 0) reached = 0;
        if (reached > length) reached = length;
        position = reached;
        return position;
    }
    // Inside the buffer only the index moves: no device call is made, and dirty bytes stay where
    // they are.
    if (target >= bufferStart && target < bufferStart + bufferFill) {
        bufferIndex = target - bufferStart;
        position = target;
        return position;
    }
    flush(FLUSH_DROP, false);
    // flush may have shortened the stream when the device took only part of the dirty bytes, so
    // the target is checked against length again.
    if (target > length) target = length;
    int32_t reached = deviceSeek(target);
    if (reached < 0) reached = 0;
    if (reached > length) reached = length;
    position = reached;
    bufferStart = position;
    return position;
}

int32_t binfile::seekCur(int32_t delta) {
    binfile* f = finalTarget();
    // The sum is formed in 64 bits because position + delta can overflow int32; seek then limits
    // it to the stream. It has to be the final stream's position, as reads and writes do not move
    // that of a forwarding one.
    return f->seek(ClampToInt32(int64_t{f->position} + delta));
}

int32_t binfile::seekEnd(int32_t delta) {
    binfile* f = finalTarget();
    return f->seek(ClampToInt32(int64_t{f->length} + delta));
}

// --- control ---------------------------------------------------------------------------------

int binfile::setBitFlag(int32_t& field, int32_t value) {
    const int32_t previous = field;
    field = value != 0 ? 1 : 0;
    return previous;
}

// The last target in the chain answers. Setting the fill byte, bit order or bit fill returns the
// former value, the _RESET commands return the flag and clear it, and an unknown command gives 0.
int binfile::control(int command, void* pointer, int32_t value) {
    if (forwardTarget) return forwardTarget->control(command, pointer, value);
    const bool seek = seekable();
    switch (command) {
        case CTL_POS: return position;
        case CTL_WRITEPOS: return seek ? position : writeCount;
        case CTL_EOF:
            if (!(mode & BF_READ)) return 1;
            if (seek) return position == length ? 1 : 0;
            // Buffered bytes can still be read when the device is at its end, so they are checked
            // first.
            if (bufferFill - bufferIndex != 0) return 0;
            return control(CTL_DEVEOF, pointer, value);
        case CTL_WRITEEND:
            if (!(mode & BF_WRITE)) return 1;
            if (seek) return (position == length && !(mode & BF_GROW)) ? 1 : 0;
            return control(CTL_DEVWRITEEND, pointer, value);
        case CTL_LENGTH: return length;
        case CTL_READERR: return readError;
        case CTL_READERR_RESET: {
            const int r = readError;
            readError = 0;
            return r;
        }
        case CTL_WRITEERR: return writeError;
        case CTL_WRITEERR_RESET: {
            const int r = writeError;
            writeError = 0;
            return r;
        }
        case CTL_LEFT:
        case CTL_LEFT2: return length - position;
        case CTL_SETBUFFER: return setBuffer(value);
        case CTL_BUFFER: return bufferCapacity;
        case CTL_BUFFERED: return bufferFill - bufferIndex;
        case CTL_SETWBUFFER:
            if (seek) return setBuffer(value);
            if (value < 0 || flushWrite(FLUSH_KEEP) == 0) return 0;
            return value == 0 ? 1 : 0;
        case CTL_WBUFFER: return seek ? bufferCapacity : writeCapacity;
        case CTL_BUFINDEX: return bufferIndex;
        case CTL_SETFILL: {
            const int r = fillByte;
            // Only the low 8 bits are kept: 300 becomes 44. A negative value is stored as -1,
            // which makes applyFill leave the destination alone.
            fillByte = value < 0 ? -1 : (value & 255);
            return r;
        }
        case CTL_FILL: return fillByte;
        case CTL_SETBITORDER: return setBitFlag(readBitOrder, value);
        case CTL_BITORDER: return readBitOrder;
        case CTL_SETWBITORDER:
            // A seekable stream has one bitPosition for both directions and one bit order to go
            // with it; only sequential streams keep a separate order for writing.
            return seek ? setBitFlag(readBitOrder, value) : setBitFlag(writeBitOrder, value);
        case CTL_WBITORDER: return seek ? readBitOrder : writeBitOrder;
        case CTL_SETBITFILL: {
            const int r = bitFill;
            bitFill = value != 0 ? -1 : 0;
            return r;
        }
        case CTL_BITFILL: return bitFill;
        case CTL_FLUSH: return flush(FLUSH_KEEP);
        case CTL_FLUSHDROP: return flush(FLUSH_DROP);
        case CTL_DISCARD: return flush(FLUSH_DISCARD);
        case CTL_WFLUSH: return seek ? flush(FLUSH_KEEP) : flushWrite(FLUSH_KEEP);
        case CTL_WFLUSHDROP: return seek ? flush(FLUSH_DROP) : flushWrite(FLUSH_DROP);
        case CTL_WDISCARD: return seek ? flush(FLUSH_DISCARD) : flushWrite(FLUSH_DISCARD);
        case CTL_ENDREAD:
            if (!(mode & BF_READ)) return 1;
            alignBits();
            if (control(CTL_DISCARD, pointer, value) == 0) return 0;
            if (!seek) mode &= ~BF_READ;
            return 1;
        case CTL_ENDWRITE: {
            if (!(mode & BF_WRITE)) return 1;
            const int bits = flushBits();
            const int flushed = control(CTL_WFLUSH, pointer, value);
            // Writing ends only when everything is out; on failure BF_WRITE stays set and the
            // command can be repeated.
            if (bits == 0 || flushed == 0) return 0;
            mode &= ~BF_WRITE;
            return 1;
        }
        case CTL_SYNCWRITE:
            if (!(mode & BF_WRITE)) return 1;
            flushBits();
            control(CTL_WFLUSHDROP, pointer, value);
            return 1;
        case CTL_DEVEOF: return position == length ? 1 : 0;
        case CTL_DEVWRITEEND: return 0;
        default: return 0;
    }
}

// --- typed access ------------------------------------------------------------------------

namespace {

template <int N>
struct Bytes {
    static_assert(N == 1 || N == 2 || N == 4);
    // Zeroed so that missing bytes count as 0 when no fillByte is set. With only 0x34 left in the
    // stream, a 16-bit little-endian value is 0x0034 and a big-endian one 0x3400.
    uint8_t b[N] = {};
    uint32_t le() const {
        if constexpr (N == 1) return b[0];
        if constexpr (N == 2) return GetLE16(b);
        if constexpr (N == 4) return GetLE32(b);
    }
    uint32_t be() const {
        uint32_t v = 0;
        for (int i = 0; i < N; ++i) v = (v << 8) | b[i];
        return v;
    }
};

template <int N>
Bytes<N> Take(binfile& f, bool advance) {
    Bytes<N> x;
    if (advance) {
        f.read(x.b, N);
    } else {
        f.peek(x.b, N);
    }
    return x;
}

template <int N>
bool PutLE(binfile& f, uint32_t v) {
    static_assert(N == 1 || N == 2 || N == 4);
    uint8_t b[N];
    if constexpr (N == 1) b[0] = static_cast<uint8_t>(v);
    if constexpr (N == 2) PutLE16(b, v);
    if constexpr (N == 4) PutLE32(b, v);
    return f.write(b, N) == N;
}

template <int N>
bool PutBE(binfile& f, uint32_t v) {
    uint8_t b[N];
    for (int i = 0; i < N; ++i) b[i] = static_cast<uint8_t>(v >> (8 * (N - 1 - i)));
    return f.write(b, N) == N;
}

}  // namespace

uint8_t binfile::getU8() {
    // The common case of the loaders: the next byte is already buffered.
    if (!forwardTarget && bufferIndex < bufferFill && position < length && (mode & BF_READ) &&
        seekable()) {
        // Both counters move together, or position would no longer equal bufferStart +
        // bufferIndex.
        ++position;
        return buffer[bufferIndex++];
    }
    return static_cast<uint8_t>(Take<1>(*this, true).le());
}
int8_t binfile::getS8() {
    return static_cast<int8_t>(getU8());
}
uint16_t binfile::getU16() {
    return static_cast<uint16_t>(Take<2>(*this, true).le());
}
int16_t binfile::getS16() {
    return static_cast<int16_t>(getU16());
}
uint16_t binfile::getU16BE() {
    return static_cast<uint16_t>(Take<2>(*this, true).be());
}
int16_t binfile::getS16BE() {
    return static_cast<int16_t>(getU16BE());
}
uint32_t binfile::getU32() {
    return Take<4>(*this, true).le();
}
int32_t binfile::getS32() {
    return static_cast<int32_t>(getU32());
}
uint32_t binfile::getU32BE() {
    return Take<4>(*this, true).be();
}
int32_t binfile::getS32BE() {
    return static_cast<int32_t>(getU32BE());
}

// The peek functions leave position unchanged, but running into the end of the data still sets
// readError.
uint8_t binfile::peekU8() {
    return static_cast<uint8_t>(Take<1>(*this, false).le());
}
int8_t binfile::peekS8() {
    return static_cast<int8_t>(peekU8());
}
uint16_t binfile::peekU16() {
    return static_cast<uint16_t>(Take<2>(*this, false).le());
}
int16_t binfile::peekS16() {
    return static_cast<int16_t>(peekU16());
}
uint16_t binfile::peekU16BE() {
    return static_cast<uint16_t>(Take<2>(*this, false).be());
}
int16_t binfile::peekS16BE() {
    return static_cast<int16_t>(peekU16BE());
}
uint32_t binfile::peekU32() {
    return Take<4>(*this, false).le();
}
int32_t binfile::peekS32() {
    return static_cast<int32_t>(peekU32());
}
uint32_t binfile::peekU32BE() {
    return Take<4>(*this, false).be();
}
int32_t binfile::peekS32BE() {
    return static_cast<int32_t>(peekU32BE());
}

// The put functions return true only if all their bytes were accepted; after false, the first ones
// may already be in the stream.
bool binfile::putU8(uint8_t value) {
    return PutLE<1>(*this, value);
}
bool binfile::putU16(uint16_t value) {
    return PutLE<2>(*this, value);
}
bool binfile::putU16BE(uint16_t value) {
    return PutBE<2>(*this, value);
}
bool binfile::putU32(uint32_t value) {
    return PutLE<4>(*this, value);
}
bool binfile::putU32BE(uint32_t value) {
    return PutBE<4>(*this, value);
}

float binfile::getF32() {
    uint8_t b[4] = {};
    // A value cut short gives 0.0 rather than a number built from partial or fill bytes.
    if (read(b, 4) != 4) return 0.0f;
    return std::bit_cast<float>(GetLE32(b));
}

double binfile::getF64() {
    uint8_t b[8] = {};
    if (read(b, 8) != 8) return 0.0;
    return std::bit_cast<double>(GetLE64(b));
}

double binfile::getF80() {
    uint8_t b[10] = {};
    if (read(b, 10) != 10) return 0.0;
    // Bytes 0 to 7 hold the mantissa with its integer bit, bytes 8 and 9 the exponent with the
    // sign on top. 1.0 is stored as mantissa 0x8000000000000000 and exponent 16383, so ldexp
    // scales 2^63 by 2^-63. Converting to double rounds the mantissa to 53 bits.
    const uint64_t mantissa = GetLE64(b);
    const int exponent = GetLE16(b + 8) & 0x7FFF;
    const bool negative = (b[9] & 0x80) != 0;
    double v;
    if (exponent == 0x7FFF) {
        // Pseudo-infinities and NaNs alike: only an all-zero fraction is infinity.
        v = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    } else if (mantissa == 0) {
        v = 0.0;
    } else {
        // The integer bit is explicit, so denormals and unnormals need no special case.
        v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    }
    return negative ? -v : v;
}

bool binfile::putF32(float value) {
    return PutLE<4>(*this, std::bit_cast<uint32_t>(value));
}

bool binfile::putF64(double value) {
    uint8_t b[8];
    PutLE64(b, std::bit_cast<uint64_t>(value));
    return write(b, 8) == 8;
}

bool binfile::putF80(double value) {
    uint64_t mantissa = 0;
    int exponent = 0;
    // signbit also finds the sign of -0.0, which a comparison with 0 would miss; such a value is
    // written with mantissa and exponent 0.
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0.0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
        // m times 2^64 lies in [2^63, 2^64), so the explicit integer bit is set. For 1.0, frexp
        // gives 0.5 and e = 1, hence mantissa 2^63 and exponent 16383.
        mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
        exponent = e - 1 + 16383;
    }
    uint8_t b[10];
    PutLE64(b, mantissa);
    PutLE16(b + 8, (exponent & 0x7FFF) | (negative ? 0x8000 : 0));
    return write(b, 10) == 10;
}

bool binfile::putString(const char* text) {
    if (!text) return false;
    const int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
    return write(text, n) == n;
}

// Leaves out the closing zero that putString writes, so getString cannot find the end of this text
// by itself.
bool binfile::putText(const char* text) {
    if (!text) return false;
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    if (n == 0) return true;
    return write(text, n) == n;
}

namespace {

// Stores at most size - 1 characters and returns true only when the delimiter was found, which is
// consumed but not stored. With size 4 and the zero-ended text abcde, buffer ends up as abc, the
// rest is skipped and the result is false.
bool ReadText(binfile& f, char* buffer, int32_t size, int delimiter) {
    if (!buffer || size <= 0) return false;
    int32_t i = 0;
    for (;;) {
        const int c = f.getU8();
        buffer[i] = 0;
        // readError is not cleared here, so an error left over from an earlier read ends the text
        // at its first byte.
        if (f.control(CTL_READERR, nullptr, 0)) return false;
        if (c == delimiter) return true;
        if (i == size - 1) {
            // No room left: the rest of the text is passed over up to its zero.
            int d = c;
            while (d != 0) {
                d = f.getU8();
                if (f.control(CTL_READERR, nullptr, 0)) break;
            }
            return false;
        }
        buffer[i++] = static_cast<char>(c);
    }
}

}  // namespace

bool binfile::getString(char* buffer, int32_t size) {
    return ReadText(*this, buffer, size, 0);
}

bool binfile::getStringUntil(char* buffer, int32_t size, int delimiter) {
    // getU8 yields 0 to 255, so a delimiter passed as a negative char has to be brought into that
    // range: -1 becomes 255.
    return ReadText(*this, buffer, size, delimiter & 255);
}

// --- bit access ----------------------------------------------------------------------------

uint32_t binfile::gatherBits(int n, bool advance) {
    // Collects the k bytes that the wanted bits touch: bitPosition 3 and n = 7 need 2 bytes and
    // leave bitPosition at 2. The callers keep n between 1 and BITS_MAX, so four bytes are enough.
    const int b = bitPosition;
    const int k = (b + n + 7) / 8;
    uint8_t bytes[4] = {};
    int got;
    if (seekable()) {
        got = advance ? read(bytes, k) : peek(bytes, k);
        // A last byte with unused bits is needed again by the next call, so position steps back
        // onto it.
        if (advance && (b + n) % 8 != 0 && got == k) seekCur(-1);
    } else {
        // A sequential stream cannot step back: the partly used byte waits in savedByte.
        int first = 0;
        if (b != 0) {
            bytes[0] = static_cast<uint8_t>(savedByte);
            first = 1;
        }
        got = first + (advance ? read(bytes + first, k - first) : peek(bytes + first, k - first));
        if (advance && (b + n) % 8 != 0) savedByte = bytes[k - 1];
    }
    const uint32_t acc = GetLE32(bytes);
    uint32_t v;
    // Order 0 counts bits upwards from the lowest of the first byte; the other order counts
    // downwards from the highest, which the byte swap moves to the top of acc. For a first byte of
    // 0xB4, bit position 0 and n = 4 the results are 0x4 and 0xB.
    if (readBitOrder == 0) {
        v = (acc >> b) & LowMask(n);
    } else {
        v = (ByteSwap(acc) >> (32 - b - n)) & LowMask(n);
    }
    if (advance) bitPosition = (b + n) % 8;
    return v;
}

// Reads of more than 20 bits are told on the console, and go on.
static void WarnOfWideBitRead(int n) {
    if (n <= 20) return;
    char line[64];
    const int len = std::snprintf(line, sizeof line, "WARNING: more than 20 bits getted (%d)\n", n);
    machine::ConsoleWrite(line, len);
}

uint32_t binfile::getBits(int n) {
    binfile* f = finalTarget();
    if (f != this) return f->getBits(n);
    WarnOfWideBitRead(n);
    if (n <= 0 || !(mode & BF_READ)) return 0;
    if (n > BITS_MAX) n = BITS_MAX;
    return gatherBits(n, true);
}

uint32_t binfile::peekBits(int n) {
    binfile* f = finalTarget();
    if (f != this) return f->peekBits(n);
    WarnOfWideBitRead(n);
    if (n <= 0 || !(mode & BF_READ)) return 0;
    if (n > BITS_MAX) n = BITS_MAX;
    return gatherBits(n, false);
}

int binfile::getBit() {
    binfile* f = finalTarget();
    if (f != this) return f->getBit();
    if (!(mode & BF_READ)) return 0;
    if (!seekable()) return static_cast<int>(gatherBits(1, true));
    const int b = bitPosition;
    // The byte is consumed only with its last bit; until then position stays on it, as gatherBits
    // leaves it.
    const int byte = b == 7 ? getU8() : peekU8();
    bitPosition = (b + 1) % 8;
    return (byte >> (readBitOrder == 0 ? b : 7 - b)) & 1;
}

int binfile::peekBit() {
    binfile* f = finalTarget();
    if (f != this) return f->peekBit();
    if (!(mode & BF_READ)) return 0;
    return static_cast<int>(gatherBits(1, false));
}

void binfile::skipBits(int32_t n) {
    binfile* f = finalTarget();
    if (f != this) return f->skipBits(n);
    if (!seekable()) {
        // Reading and dropping bits is the only way forward on a sequential stream; a negative n
        // does nothing.
        for (; n > 0; n -= BITS_MAX)
            gatherBits(n < BITS_MAX ? static_cast<int>(n) : BITS_MAX, true);
        return;
    }
    const int64_t b = int64_t{bitPosition} + n;
    // Floor division, so a negative skip moves back into earlier bytes.
    const int64_t bytes = b >= 0 ? b / 8 : -((-b + 7) / 8);
    seekCur(ClampToInt32(bytes));
    // b & 7 matches the floored division: bitPosition 2 and n = -5 give b = -3, which is one byte
    // back and bit 5.
    bitPosition = static_cast<int32_t>(b & 7);
}

void binfile::alignBits() {
    binfile* f = finalTarget();
    // The outer % 8 keeps an aligned stream in place: bitPosition 3 skips 5 bits, bitPosition 0
    // skips none.
    f->skipBits((8 - f->bitPosition) % 8);
}

bool binfile::putBits(uint32_t value, int n) {
    binfile* f = finalTarget();
    if (f != this) return f->putBits(value, n);
    if (!(mode & BF_WRITE) || n <= 0) return false;
    if (n > BITS_MAX) n = BITS_MAX;
    value &= LowMask(n);
    if (!seekable()) {
        // Whole bytes go out as soon as they are complete; the rest waits in pendingBits.
        uint32_t pending = static_cast<uint32_t>(pendingBits);
        int count = pendingBitCount;
        bool ok = true;
        if (writeBitOrder == 0) {
            pending |= value << count;
            count += n;
            while (count >= 8) {
                // putU8 stands before ok, so later bytes are still sent after one has failed.
                ok = putU8(static_cast<uint8_t>(pending)) && ok;
                pending >>= 8;
                count -= 8;
            }
        } else {
            // With 3 pending bits and n = 7 there are 10; the upper 8 go out and the lower 2 stay
            // pending.
            pending = (pending << n) | value;
            count += n;
            while (count >= 8) {
                ok = putU8(static_cast<uint8_t>(pending >> (count - 8))) && ok;
                count -= 8;
            }
            pending &= LowMask(count);
        }
        pendingBits = static_cast<int32_t>(pending);
        pendingBitCount = count;
        return ok;
    }
    const int b = bitPosition;
    const int k = (b + n + 7) / 8;
    uint8_t bytes[4] = {};
    const int32_t oldFill = fillByte;
    // Bytes past the end of the data are to look like padding, so peek borrows bitFill, as 0 or
    // 255, for this one call.
    fillByte = bitFill & 255;
    peek(bytes, k);
    fillByte = oldFill;
    uint32_t acc = GetLE32(bytes);
    if (readBitOrder == 0) {
        acc = (acc & ~(LowMask(n) << b)) | (value << b);
    } else {
        const int shift = 32 - b - n;
        uint32_t swapped = ByteSwap(acc);
        swapped = (swapped & ~(LowMask(n) << shift)) | (value << shift);
        acc = ByteSwap(swapped);
    }
    PutLE32(bytes, acc);
    const bool all = write(bytes, k) == k;
    bitPosition = (b + n) % 8;
    // position returns to the byte still being filled, so the next call merges its bits into it.
    if (bitPosition != 0 && all) seekCur(-1);
    return all;
}

bool binfile::putBit(int value) {
    binfile* f = finalTarget();
    if (f != this) return f->putBit(value);
    if (!(mode & BF_WRITE)) return false;
    if (!seekable()) return putBits(value != 0 ? 1 : 0, 1);
    const int b = bitPosition;
    const int32_t oldFill = fillByte;
    fillByte = bitFill & 255;
    int byte = peekU8();
    fillByte = oldFill;
    // Bit position 2 means mask 4 in order 0; in the other order it is counted from the top,
    // giving bit 5 and mask 32.
    const int bit = readBitOrder == 0 ? b : 7 - b;
    byte = value != 0 ? (byte | (1 << bit)) : (byte & ~(1 << bit));
    const bool ok = putU8(static_cast<uint8_t>(byte));
    bitPosition = (b + 1) % 8;
    if (bitPosition != 0 && ok) seekCur(-1);
    return ok;
}

// Ends bit access at a byte boundary and returns 1 in each case; if the padded byte cannot be
// written, that shows in writeError.
int binfile::flushBits() {
    binfile* f = finalTarget();
    if (f != this) return f->flushBits();
    if (!seekable()) {
        if (pendingBitCount > 0 && (mode & BF_WRITE)) {
            const int count = pendingBitCount;
            // With 3 pending bits and bitFill -1, order 0 sets bits 3 to 7 and the other order the
            // low 5 bits; the cast to uint8_t drops what lies above.
            const uint32_t pad = static_cast<uint32_t>(bitFill);
            uint32_t byte;
            if (writeBitOrder == 0) {
                byte = static_cast<uint32_t>(pendingBits) | (pad << count);
            } else {
                byte = (static_cast<uint32_t>(pendingBits) << (8 - count)) |
                       (pad & LowMask(8 - count));
            }
            pendingBits = pendingBitCount = 0;
            putU8(static_cast<uint8_t>(byte));
        }
        bitPosition = 0;
        return 1;
    }
    if (bitPosition != 0) {
        // On a seekable stream putBits has already written the unfinished byte, so stepping over
        // it is enough.
        seekCur(1);
        bitPosition = 0;
    }
    return 1;
}
