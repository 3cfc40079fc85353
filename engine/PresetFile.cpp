#include "PresetFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PresetFile::isRegular (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool PresetFile::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& dest)
{
    // Opened without blocking, so a pipe without a writer cannot hold the thread; the type is checked on what
    // was opened, not on the name, which may change in between.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    if (ok)
    {
        juce::MemoryBlock data (std::min ((size_t) std::max ((off_t) 0, info.st_size), maxBytes));
        size_t filled = 0;

        while (filled < data.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + filled, data.getSize() - filled);
            if (got > 0)
                filled += (size_t) got;
            else if (got == 0)
                break; // the file shrank since it was opened
            else if (errno != EINTR)
            {
                ok = false;
                break;
            }
        }

        if (ok)
        {
            data.setSize (filled);
            dest = std::move (data);
        }
    }

    ::close (fd);
    return ok;
}
