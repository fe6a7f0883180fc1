#pragma once

#include <QByteArray>

#include <memory>

namespace exports {

class OutputFile;

// A ZIP archive written front to back into an export's file: each entry deflated as its bytes
// come, sizes and checksums after the data, the directory at the end. Deflating runs on a thread
// of its own, so the caller goes on making the next block while the last one is compressed.
//
// Entries are written one after another. A failure to write throws db::Error from the next call
// after it, and at the latest from finish(); an entry or archive past 4 GB is refused the same
// way, since the archive carries no 64-bit sizes.
class ZipStream
{
public:
    // level is zlib's, from 1 (fastest) to 9 (smallest).
    ZipStream(OutputFile &file, int level);
    ~ZipStream();
    ZipStream(const ZipStream &) = delete;
    ZipStream &operator=(const ZipStream &) = delete;

    void beginEntry(const QByteArray &name);
    // Hands a block of the entry's bytes over; the caller may reuse its own buffer at once.
    void write(QByteArray block);
    void endEntry();
    // Writes the directory and waits until every byte is in the file.
    void finish();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace exports
