/*
 * Checks JUCE's binary ValueTree stream before the framework parses it. Scanner walks one tree
 * recursively without allocating. It checks every count against its cap and the bytes left, bounds
 * the nesting depth, and limits distinct names across the whole stream. wellFormedSize reports how
 * many bytes that tree spans. read hands the bytes to ValueTree::readFromData only after the scan
 * passes.
 */
#include "StateReader.h"

#include <array>
#include <cstring>

namespace
{
// Type byte that starts each non-empty value's payload.
enum VarMarker
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

/** Walks the stream without building anything; every count is checked against the bytes left. */
class Scanner
{
public:
    Scanner (const juce::uint8* d, size_t n) : data (d), size (n) {}

    // A tree is its type name, a counted list of name and value pairs, and a counted list of child
    // trees. Each nesting level adds one to depth.
    bool tree (int depth)
    {
        if (depth > StateReader::maxDepth)
            return false;

        if (! name())
            return false;

        int numProps = 0;
        if (! count (numProps, StateReader::maxProperties))
            return false;

        for (int i = 0; i < numProps; ++i)
            if (! name() || ! var (depth + 1))
                return false;

        int numChildren = 0;
        if (! count (numChildren, StateReader::maxChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

    size_t remaining() const { return size - pos; }

private:
    bool byte (juce::uint8& b)
    {
        if (pos >= size)
            return false;
        b = data[pos++];
        return true;
    }

    bool skip (size_t n)
    {
        if (n > remaining())
            return false;
        pos += n;
        return true;
    }

    // The first byte holds the length (0 to 4) in its low seven bits and the sign in its top bit;
    // little-endian bytes follow. 0x01 0x05 gives 5, and 0x81 0x05 gives -5. Magnitudes above
    // INT_MAX are refused, so the negation always fits.
    bool compressedInt (int& value)
    {
        juce::uint8 sizeByte = 0;
        if (! byte (sizeByte))
            return false;

        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || (size_t) numBytes > remaining())
            return false;

        juce::uint32 v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (juce::uint32) data[pos++] << (8 * i);

        if (v > 0x7fffffffu)
            return false;

        value = (sizeByte & 0x80) != 0 ? -(int) v : (int) v;
        return true;
    }

    /** A count that fits both its cap and the bytes left. */
    bool count (int& value, int cap)
    {
        // Each counted item takes at least one byte, so a count above the bytes left is refused
        // without walking it.
        return compressedInt (value) && value >= 0 && value <= cap && (size_t) value <= remaining();
    }

    /** A tree type or property name: not empty, and within the stream's budget of distinct names. */
    bool name()
    {
        // The name's start is taken before string() advances pos past the terminator.
        const auto* text = data + pos;
        size_t length = 0;
        if (! string (length) || length == 0)
            return false;

        // A repeated name matches here and costs none of the budget.
        for (int i = 0; i < numNames; ++i)
            if (names[(size_t) i].length == length && std::memcmp (names[(size_t) i].text, text, length) == 0)
                return true;

        // A distinct name beyond maxNames ends the scan.
        if (numNames == StateReader::maxNames)
            return false;

        names[(size_t) numNames++] = { text, length };
        return true;
    }

    // The length excludes the zero terminator; a missing terminator fails.
    bool string (size_t& length)
    {
        for (size_t i = pos; i < size; ++i)
        {
            if (data[i] == 0)
            {
                length = i - pos;
                pos = i + 1;
                return true;
            }
        }
        return false;
    }

    bool var (int depth)
    {
        if (depth > StateReader::maxDepth)
            return false;

        int numBytes = 0;
        // The length covers the marker byte plus the payload.
        if (! compressedInt (numBytes) || numBytes < 0 || (size_t) numBytes > remaining())
            return false;

        // A zero length is an empty value with no marker.
        if (numBytes == 0)
            return true;

        juce::uint8 marker = 0;
        // This cannot fail: numBytes is at least 1 and no more than the bytes left.
        byte (marker);
        const auto payload = (size_t) numBytes - 1;

        switch (marker)
        {
            // Fixed-size types must declare exactly their size.
            case markerInt:       return payload == 4 && skip (4);
            case markerInt64:     return payload == 8 && skip (8);
            case markerDouble:    return payload == 8 && skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return payload == 0;
            // Array elements are walked one by one, each one level deeper.
            case markerArray:
            {
                int numElements = 0;
                if (! count (numElements, StateReader::maxChildren))
                    return false;
                for (int i = 0; i < numElements; ++i)
                    if (! var (depth + 1))
                        return false;
                return true;
            }
            case markerString:
            case markerBinary:
            // Strings, binary blobs and unknown markers are skipped by their declared length.
            default:              return skip (payload);
        }
    }

    /** A name as it stands in the stream. */
    struct Name
    {
        const juce::uint8* text;
        size_t length;
    };

    const juce::uint8* data;
    size_t size;
    size_t pos = 0;
    // Names point into the caller's bytes and are never copied.
    std::array<Name, (size_t) StateReader::maxNames> names {};
    int numNames = 0;
};
} // namespace

bool StateReader::isWellFormed (const void* data, size_t numBytes)
{
    return wellFormedSize (data, numBytes) != 0;
}

size_t StateReader::wellFormedSize (const void* data, size_t numBytes)
{
    // Refused unread: the framework builds a value of some 20 bytes for each byte of an array.
    if (data == nullptr || numBytes == 0 || numBytes > maxBytes)
        return 0;

    Scanner scanner (static_cast<const juce::uint8*> (data), numBytes);
    // Bytes after the tree are allowed: a 100-byte buffer whose tree ends at byte 80 gives 80.
    return scanner.tree (0) ? numBytes - scanner.remaining() : 0;
}

juce::ValueTree StateReader::read (const void* data, size_t numBytes)
{
    if (! isWellFormed (data, numBytes))
        return {};

    // The whole buffer is passed on, trailing bytes included.
    return juce::ValueTree::readFromData (data, numBytes);
}
