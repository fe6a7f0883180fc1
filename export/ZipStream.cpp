/*
 * Writes a ZIP archive front to back through OutputFile, handing each ZipStream call to a Worker
 * that runs on a thread of its own. The public methods queue Begin, Data, End and Finish items
 * under a mutex. The thread takes them in order: it writes a local header, feeds the entry's bytes
 * through one raw-deflate zlib stream, writes a data descriptor, and at Finish writes the central
 * directory from the Entry records collected along the way. m_offset counts every byte sent, which
 * gives each header's offset and each entry's compressed size. An exception on the thread is
 * stored, rethrown from the caller's next call, and every later item is dropped.
 */
#include "export/ZipStream.h"

#include "export/OutputFile.h"

#include <QDateTime>

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace exports {

namespace {

// Blocks handed over but not yet compressed; more would only hold memory.
constexpr std::size_t kPendingBlocks = 4;
// Size of the buffer that deflate writes into; compress() sends the buffer each time it fills and
// then loops.
constexpr std::size_t kOutputBlock = 256 * 1024;
// The largest value a 32-bit size or offset field can hold; End refuses any entry or archive that
// passes it.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
// Bit 3: the sizes and checksum follow the data, since they are known only after it.
constexpr std::uint16_t kFlags = 0x0008;
// Compression method 8 (deflate), written into both the local header and the directory record.
constexpr std::uint16_t kDeflated = 8;
// Written both as the version needed to extract and as the version made by.
constexpr std::uint16_t kVersion = 20;

// Little-endian, low byte first: put16(out, 0x1234) appends 0x34 and then 0x12. Bits above 16 are
// dropped.
void put16(QByteArray &out, std::uint32_t value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// The low half goes first, so the whole value is little-endian: 0x11223344 becomes the bytes 44 33
// 22 11.
void put32(QByteArray &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// What the central directory needs of each entry, filled in as Begin, Data and End pass: the
// offset of its local header, the running CRC-32, and the compressed and uncompressed byte counts.
struct Entry
{
    QByteArray name;
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
};

} // namespace

// Owns the zlib stream, the item queue and the thread. Only the thread touches m_zip, m_entries
// and m_offset; the queue and the flags below the mutex are shared with the caller.
class ZipStream::Worker
{
public:
    Worker(OutputFile &file, int level) : m_file(file)
    {
        // The archive's entries carry the time they were written, in MS-DOS form.
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        // Two-second resolution: at 14:37:50 this gives (14<<11)|(37<<5)|25 = 28672 + 1184 + 25 =
        // 29881. Years before 1980 are clamped so the year offset never goes negative.
        m_dosTime = std::uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
        m_dosDate =
            std::uint16_t(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
        // A negative window size asks zlib for raw deflate with no zlib header or trailer, which
        // is the form a ZIP entry with method 8 stores.
        if (deflateInit2(&m_zip, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            file.fail(u"compresia nu poate incepe"_s);
        // The thread starts only after m_zip is set up, so run() never sees an uninitialised
        // stream.
        m_thread = std::thread([this] { run(); });
    }

    // Stop is queued behind any pending items, so those items are handled first. deflateEnd runs
    // only after join, once the thread can no longer use m_zip.
    ~Worker()
    {
        push({Command::Stop, {}});
        m_thread.join();
        deflateEnd(&m_zip);
    }

    enum class Command { Begin, Data, End, Finish, Stop };
    struct Item
    {
        Command command;
        QByteArray bytes;
    };

    // Only Data items wait for room, so at most kPendingBlocks data blocks sit in memory. After a
    // failure the wait ends at once, and the block is queued only to be dropped by run().
    void push(Item item)
    {
        std::unique_lock lock(m_mutex);
        if (item.command == Command::Data)
            m_taken.wait(lock, [this] { return m_dataPending < kPendingBlocks || m_failed; });
        if (item.command == Command::Data)
            ++m_dataPending;
        m_items.push_back(std::move(item));
        m_arrived.notify_one();
    }

    // The stored exception is never cleared, so every later call that checks it throws again.
    void rethrowFailure()
    {
        std::lock_guard lock(m_mutex);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // Returns either after Finish has sent the directory or after any failure; finish() then
    // rethrows in the second case.
    void waitFinished()
    {
        std::unique_lock lock(m_mutex);
        m_taken.wait(lock, [this] { return m_finished || m_failed; });
    }

private:
    void run()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(m_mutex);
                m_arrived.wait(lock, [this] { return !m_items.empty(); });
                item = std::move(m_items.front());
                m_items.pop_front();
                if (item.command == Command::Data)
                    --m_dataPending;
                // Both waiters share m_taken: push() waiting for room below kPendingBlocks, and
                // waitFinished().
                m_taken.notify_all();
            }
            if (item.command == Command::Stop)
                return;
            if (m_failedHere)
                continue; // what comes after a failure is dropped; the caller hears of it
            // The exception is stored under the mutex together with m_failed, and m_taken is
            // notified, so a caller blocked in push() or waitFinished() wakes instead of waiting
            // forever.
            try {
                handle(item);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                m_failure = std::current_exception();
                m_failed = true;
                m_failedHere = true;
                m_taken.notify_all();
            }
        }
    }

    void handle(Item &item)
    {
        switch (item.command) {
        case Command::Begin: {
            Entry entry;
            entry.name = std::move(item.bytes);
            // The entry's offset is the byte count before its header. The directory points back to
            // this position.
            entry.offset = m_offset;
            QByteArray header;
            put32(header, 0x04034b50);
            put16(header, kVersion);
            put16(header, kFlags);
            put16(header, kDeflated);
            put16(header, m_dosTime);
            put16(header, m_dosDate);
            put32(header, 0); // checksum and sizes follow the data
            put32(header, 0);
            put32(header, 0);
            put16(header, std::uint32_t(entry.name.size()));
            put16(header, 0);
            header += entry.name;
            send(header.constData(), std::size_t(header.size()));
            m_entries.push_back(std::move(entry));
            // Each entry is its own deflate stream, ended by Z_FINISH at End, so the stream is
            // reset for the next one.
            deflateReset(&m_zip);
            return;
        }
        case Command::Data: {
            Entry &entry = m_entries.back();
            // The CRC starts at the Entry's 0 and is chained block by block, so it covers the
            // entry's whole uncompressed data.
            entry.crc = std::uint32_t(
                crc32_z(entry.crc, reinterpret_cast<const Bytef *>(item.bytes.constData()),
                        std::size_t(item.bytes.size())));
            entry.size += std::uint64_t(item.bytes.size());
            compress(item.bytes, Z_NO_FLUSH);
            return;
        }
        case Command::End: {
            compress({}, Z_FINISH);
            Entry &entry = m_entries.back();
            // The fixed local header is 4+2+2+2+2+2+4+4+4+2+2 = 30 bytes. An entry at offset 0
            // named with 5 bytes has a 35-byte header; if m_offset is 1035 after Z_FINISH, the
            // compressed size is 1000.
            entry.compressed = m_offset - entry.offset - 30 - std::uint64_t(entry.name.size());
            // m_offset is checked too, because later header offsets and the directory start are
            // stored in 32 bits.
            if (entry.size > kMax32 || entry.compressed > kMax32 || m_offset > kMax32)
                m_file.fail(u"registrul XLSX ar trece de 4 GB"_s);
            QByteArray descriptor;
            // A 16-byte descriptor: signature, CRC, compressed size and uncompressed size,
            // matching bit 3 of kFlags.
            put32(descriptor, 0x08074b50);
            put32(descriptor, entry.crc);
            put32(descriptor, std::uint32_t(entry.compressed));
            put32(descriptor, std::uint32_t(entry.size));
            send(descriptor.constData(), std::size_t(descriptor.size()));
            return;
        }
        case Command::Finish: {
            QByteArray directory;
            // One directory record per entry, in the order the entries were written, each pointing
            // back to its local header.
            for (const Entry &entry : m_entries) {
                put32(directory, 0x02014b50);
                put16(directory, kVersion);
                put16(directory, kVersion);
                put16(directory, kFlags);
                put16(directory, kDeflated);
                put16(directory, m_dosTime);
                put16(directory, m_dosDate);
                put32(directory, entry.crc);
                put32(directory, std::uint32_t(entry.compressed));
                put32(directory, std::uint32_t(entry.size));
                put16(directory, std::uint32_t(entry.name.size()));
                put16(directory, 0); // extra field
                put16(directory, 0); // comment
                put16(directory, 0); // disk
                put16(directory, 0); // internal attributes
                put32(directory, 0); // external attributes
                put32(directory, std::uint32_t(entry.offset));
                directory += entry.name;
            }
            // The directory starts right after the last descriptor.
            const std::uint64_t start = m_offset;
            const auto directorySize = std::uint32_t(directory.size());
            // End record: disk numbers 0 and 0, the entry count twice (on this disk and in total),
            // the directory's size and start, and a comment length of 0.
            put32(directory, 0x06054b50);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, std::uint32_t(m_entries.size()));
            put16(directory, std::uint32_t(m_entries.size()));
            put32(directory, directorySize);
            put32(directory, std::uint32_t(start));
            put16(directory, 0);
            send(directory.constData(), std::size_t(directory.size()));
            // m_finished is set only after the last byte has gone to the file, so waitFinished()
            // returns only once the archive is complete.
            std::lock_guard lock(m_mutex);
            m_finished = true;
            m_taken.notify_all();
            return;
        }
        case Command::Stop:
            return;
        }
    }

    // Feeds one block through the shared stream and sends every output buffer as soon as it is
    // produced.
    void compress(const QByteArray &bytes, int flush)
    {
        m_zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        m_zip.avail_in = uInt(bytes.size());
        m_output.resize(kOutputBlock);
        for (;;) {
            m_zip.next_out = reinterpret_cast<Bytef *>(m_output.data());
            m_zip.avail_out = uInt(m_output.size());
            const int result = deflate(&m_zip, flush);
            if (result == Z_STREAM_ERROR)
                m_file.fail(u"compresia a esuat"_s);
            send(m_output.data(), m_output.size() - m_zip.avail_out);
            // Without a flush, a buffer left partly empty means deflate has taken all the input.
            // Z_FINISH loops until zlib reports the end of the stream, because the final output
            // can span several buffers.
            if (flush == Z_FINISH ? result == Z_STREAM_END : m_zip.avail_out != 0)
                return;
        }
    }

    // Every byte written passes through here, so m_offset stays equal to the file position that
    // the headers record.
    void send(const char *data, std::size_t size)
    {
        if (size == 0)
            return;
        m_file.write(data, qsizetype(size));
        m_offset += size;
    }

    OutputFile &m_file;
    std::uint16_t m_dosTime = 0;
    std::uint16_t m_dosDate = 0;
    z_stream m_zip{};
    std::vector<char> m_output;
    std::vector<Entry> m_entries;
    std::uint64_t m_offset = 0;
    bool m_failedHere = false; // read by the worker alone

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_taken;
    std::deque<Item> m_items;
    // Counts only the Data items still in m_items; push() compares it with kPendingBlocks.
    std::size_t m_dataPending = 0;
    std::exception_ptr m_failure;
    bool m_failed = false;
    bool m_finished = false;
    std::thread m_thread;
};

ZipStream::ZipStream(OutputFile &file, int level) : m_worker(std::make_unique<Worker>(file, level))
{}

ZipStream::~ZipStream() = default;

void ZipStream::beginEntry(const QByteArray &name)
{
    // A failure from an earlier block surfaces here, before more work is queued behind it.
    m_worker->rethrowFailure();
    m_worker->push({Worker::Command::Begin, name});
}

void ZipStream::write(QByteArray block)
{
    // Empty blocks never reach the worker, so a Data item always carries bytes.
    if (block.isEmpty())
        return;
    m_worker->rethrowFailure();
    m_worker->push({Worker::Command::Data, std::move(block)});
}

void ZipStream::endEntry()
{
    m_worker->rethrowFailure();
    m_worker->push({Worker::Command::End, {}});
}

// Finish is queued even after a failure; run() drops it, m_failed ends the wait, and the rethrow
// reports the failure.
void ZipStream::finish()
{
    m_worker->push({Worker::Command::Finish, {}});
    m_worker->waitFinished();
    m_worker->rethrowFailure();
}

} // namespace exports
