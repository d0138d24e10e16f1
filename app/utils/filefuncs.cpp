/*
 * File helpers: temporary files and directories named with the running process's id, removal of
 * temporaries left by ended runs, a copy that replaces its target in one rename, ZIP extraction
 * and creation, and detection of a few file types by their leading bytes. Extraction checks every
 * entry name twice, once over the archive's index before anything is written and again as each
 * entry is extracted. It refuses absolute paths, ".." steps and names that do not survive the file
 * name encoding. Errors are raised as exceptions that name the paths involved.
 */
#include "tessel/filefuncs.h"

#include "tessel/log_record.h"

#include <Poco/Delegate.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipException.h>

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace tessel::utils {
namespace {

// Collects the extractor's error messages.
class ZipErrorsHandler
{
public:
    // The extractor reports each entry it fails on through its EError event instead of throwing;
    // the message is the pair's second element.
    void onError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>& info)
    {
        m_errors.append(QString::fromStdString(info.second));
    }

    const QStringList& errors() const { return m_errors; }

private:
    QStringList m_errors;
};

// Why an entry may not be extracted, or empty. An absolute name or one that climbs out with ".."
// would land outside the target directory; a name that no text of the file names' encoding
// spells could be neither opened nor removed by name afterwards.
QString entryFault(const std::string& name)
{
    // Decoding and then re-encoding must give back the same bytes. A name whose bytes are invalid
    // in that encoding decodes to replacement characters, re-encodes to other bytes and is
    // refused.
    const QByteArray bytes = QByteArray::fromStdString(name);
    const QString entry = QFile::decodeName(bytes);
    if (QFile::encodeName(entry) != bytes)
        return QStringLiteral("entry \"%1\" has a name that is no valid file name text").arg(entry);
    // Backslashes count as separators, so "..\x" and "C:\y" are caught just like their slash
    // forms.
    const QString path = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash or a drive letter such as "C:" marks an absolute name. Only a whole ".."
    // component climbs, so "a..b" is allowed.
    if (path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':'))
        || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("entry \"%1\" lies outside the target directory").arg(entry);
    return QString();
}

// Checks each entry again as the extractor meets it: the index read beforehand and the extractor
// walk the local headers separately, and on a broken archive they can see different entries.
class CheckingDecompress : public Poco::Zip::Decompress
{
public:
    using Poco::Zip::Decompress::Decompress;

    bool handleZipEntry(std::istream& zipStream, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        const QString fault = entryFault(header.getFileName());
        if (!fault.isEmpty())
            throw Poco::Zip::ZipException(fault.toStdString());
        // The base class handles the entry only after its name has passed, so nothing is written
        // for a refused entry.
        return Poco::Zip::Decompress::handleZipEntry(zipStream, header);
    }
};

bool hasZipSignature(std::istream& stream)
{
    // The buffer is zero-filled, so a file shorter than four bytes compares unequal instead of
    // matching on leftover bytes.
    char signature[4] = {};
    stream.read(signature, sizeof signature);
    // A short read sets the eof and fail flags; clearing them lets seekg rewind so the caller
    // reads from the start.
    stream.clear();
    stream.seekg(0);
    // The first signature is the local file header that begins a normal archive; the second is the
    // end record that begins an empty one.
    return std::memcmp(signature, "PK\x03\x04", 4) == 0 || std::memcmp(signature, "PK\x05\x06", 4) == 0;
}

// The fault of the first entry that may not be extracted, or empty.
QString firstEntryFault(std::istream& stream)
{
    // Reading the index of a broken archive can throw a Poco exception, which unzip catches.
    const Poco::Zip::ZipArchive archive(stream);
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it) {
        const QString fault = entryFault(it->first);
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

// The process id in the name tells a leftover of an ended run from a file in use.
QString temporaryTemplate(const QString& prefix)
{
    // For a prefix p and process 4242 the template is "<temp dir>/p.4242." followed by the random
    // characters the callers append.
    return QDir::tempPath() + QLatin1Char('/') + prefix + QLatin1Char('.') + QString::number(getpid())
        + QLatin1Char('.');
}

// Signal 0 only probes the process. Success, or EPERM for a process of another user, both mean it
// runs; any other failure means it has ended.
bool processRuns(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

} // namespace

int removeTemporaryLeftovers()
{
    // Group 3 captures the pid in "<prefix>.<pid>.<random>" names; the two other forms carry none.
    static const QRegularExpression name(
        QStringLiteral("^(%1|%2|%3|%4)(\\.(\\d+)\\.[A-Za-z0-9]+|\\.[A-Za-z0-9]{10}|[A-Za-z0-9]{6})$")
            .arg(storagePrefix, scanPrefix, tempStoragePrefix, signPrefix));
    int removed = 0;
    const QDir temporary(QDir::tempPath());
    for (const QFileInfo& entry :
         temporary.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(entry.fileName());
        // Entries owned by other users are skipped even when their names match.
        if (!match.hasMatch() || entry.ownerId() != getuid())
            continue;
        const QString pid = match.captured(3);
        // Names without a process id are of versions before they carried one: ".<10>" files, "<6>" directories.
        if (!pid.isEmpty() && processRuns(pid.toLongLong()))
            continue;
        // A symlink to a directory is removed as a link and is not followed into.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                              : QFile::remove(entry.filePath());
        if (gone)
            ++removed;
    }
    if (removed > 0)
        LOG_INFO << QStringLiteral("Removed %1 temporary files of earlier runs from \"%2\"")
                        .arg(removed)
                        .arg(temporary.path());
    return removed;
}

QSharedPointer<QTemporaryFile> mkTemp(const QString& prefix)
{
    // The ten X's become random characters, which gives the ".<pid>.<random>" form that
    // removeTemporaryLeftovers recognizes.
    auto file = QSharedPointer<QTemporaryFile>::create(temporaryTemplate(prefix) + QStringLiteral("XXXXXXXXXX"));
    if (!file->open()) {
        LOG_FATAL << QStringLiteral("Error creating temp file in \"%1\": %2").arg(QDir::tempPath(), file->errorString());
        throw exception(file->errorString());
    }
    return file;
}

std::shared_ptr<void> closedTemporary(QSharedPointer<QTemporaryFile> file)
{
    const QString path = file->fileName();
    // Auto-removal is switched off and the object is dropped, which closes the file but leaves it
    // on disk; the returned handle removes it when its last copy is released.
    file->setAutoRemove(false);
    file.reset();
    // The handle holds a null pointer, and only its deleter matters.
    return std::shared_ptr<void>(nullptr, [path](void*) { QFile::remove(path); });
}

QSharedPointer<QTemporaryDir> mkTempDir(const QString& prefix)
{
    // Directories get six random characters, again after the ".<pid>." part.
    auto dir = QSharedPointer<QTemporaryDir>::create(temporaryTemplate(prefix) + QStringLiteral("XXXXXX"));
    if (!dir->isValid()) {
        LOG_FATAL << QStringLiteral("Error creating temp directory in \"%1\"").arg(QDir::tempPath());
        throw exception(QStringLiteral("Error creating temp directory"));
    }
    return dir;
}

void copyFile(const QFileInfo& source, const QFileInfo& destination)
{
    const QString from = source.filePath();
    const QString to = destination.filePath();
    auto copyError = [&](const QString& reason) {
        return exception(QStringLiteral("copyFile(): Error copying from \"%1\" to \"%2\": %3").arg(from, to, reason));
    };

    QFile input(from);
    if (!input.open(QIODevice::ReadOnly))
        throw copyError(input.errorString());

    // The copy is made beside the destination and renamed over it, which replaces it in one step.
    QTemporaryFile output(to + QStringLiteral(".XXXXXX"));
    if (!output.open()) {
        if (destination.exists())
            throw exception(QStringLiteral("copyFile(): Error removing existing file \"%1\"").arg(to));
        throw copyError(output.errorString());
    }
    char buffer[65536];
    qint64 n;
    // Copies in 64 KiB blocks. A short write is an error, and a read error ends the loop with n
    // negative, which is reported below.
    while ((n = input.read(buffer, sizeof buffer)) > 0) {
        if (output.write(buffer, n) != n)
            throw copyError(output.errorString());
    }
    if (n < 0)
        throw copyError(input.errorString());
    if (!output.flush())
        throw copyError(output.errorString());
    // Permissions are set on the temporary copy before the rename, so the target never appears
    // with the temporary file's own mode.
    output.setPermissions(input.permissions());

    const QByteArray target = QFile::encodeName(to);
    // errno is saved at once, before later calls can change it.
    if (std::rename(QFile::encodeName(output.fileName()).constData(), target.constData()) != 0) {
        const int error = errno;
        if (destination.exists())
            throw exception(QStringLiteral("copyFile(): Error removing existing file \"%1\"").arg(to));
        throw copyError(QString::fromLocal8Bit(std::strerror(error)));
    }
    // Removal is switched off only after a successful rename; on every earlier throw the
    // QTemporaryFile deletes the partial copy.
    output.setAutoRemove(false);
}

QList<QFileInfo> unzip(const QFileInfo& archive, const QString& directory)
{
    const QString archivePath = archive.filePath();
    std::ifstream stream(QFile::encodeName(archivePath).toStdString(), std::ios::binary);
    if (!stream.good())
        throw exception(QStringLiteral("Error opening archive file \"%1\": %2")
                            .arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));

    auto decompressError = [&](const QString& reason) {
        return exception(QStringLiteral("Error decompressing archive \"%1\": %2").arg(archivePath, reason));
    };
    // Without this check anything that is no archive would extract to nothing, silently.
    if (!hasZipSignature(stream))
        throw decompressError(QStringLiteral("not a ZIP archive"));
    try {
        // The whole index is checked before the first file is written, so a bad entry anywhere
        // refuses the archive with no output.
        const QString fault = firstEntryFault(stream);
        if (!fault.isEmpty())
            throw decompressError(fault);
    } catch (const Poco::Exception& e) {
        throw decompressError(QString::fromStdString(e.displayText()));
    }
    // Reading the index moved the stream and may have set its error flags, so it is cleared and
    // rewound for the extractor.
    stream.clear();
    stream.seekg(0);

    ZipErrorsHandler handler;
    // Passing false keeps the directory structure of the entry names instead of flattening it.
    CheckingDecompress extractor(stream, Poco::Path(QFile::encodeName(directory).toStdString()), false, true);
    LOG_DEBUG << "Unzip to " << directory;
    // The handler is attached before extraction so it collects every per-entry failure; only the
    // first is reported.
    extractor.EError += Poco::delegate(&handler, &ZipErrorsHandler::onError);
    try {
        extractor.decompressAllFiles();
    } catch (const Poco::Exception& e) {
        throw decompressError(QString::fromStdString(e.displayText()));
    }
    // A failure on any entry fails the whole call, even though other entries may already be on
    // disk.
    if (!handler.errors().isEmpty())
        throw decompressError(handler.errors().first());

    QList<QFileInfo> files;
    // Joined as text: Qt takes a name that starts with ':' for a resource path and would drop the
    // directory (found by fuzzing).
    for (const auto& [name, path] : extractor.mapping())
        files.append(QFileInfo(directory + QLatin1Char('/') + QString::fromStdString(path.toString())));
    return files;
}

void zip(const QFileInfo& archive, const QList<QFileInfo>& files, const QStringList& names)
{
    const QString archivePath = archive.filePath();
    // trunc replaces an existing file instead of partly overwriting it.
    std::ofstream stream(QFile::encodeName(archivePath).toStdString(), std::ios::binary | std::ios::trunc);
    if (!stream.good())
        throw exception(QStringLiteral("Error creating archive file \"%1\": %2")
                            .arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));
    Poco::Zip::Compress writer(stream, true, false);
    for (int i = 0; i < files.size(); ++i) {
        // A file with no name at its index in names is stored under its own file name; extra names
        // are ignored.
        const QString name = i < names.size() ? names.at(i) : files.at(i).fileName();
        // PATH_UNIX keeps '/' as the separator inside the archive on every platform.
        writer.addFile(Poco::Path(QFile::encodeName(files.at(i).filePath()).toStdString()),
                       Poco::Path(name.toStdString(), Poco::Path::PATH_UNIX), Poco::Zip::ZipCommon::CM_DEFLATE,
                       Poco::Zip::ZipCommon::CL_MAXIMUM);
    }
    // close() writes the archive's central directory, without which the archive has no index.
    writer.close();
    stream.flush();
    stream.close();
}

FileType detectFileType(const QString& path)
{
    std::ifstream stream(path.toUtf8().toStdString(), std::ios::binary);
    if (!stream)
        return Unknown;
    char head[16] = {};
    stream.read(head, sizeof head);
    // Files shorter than 16 bytes are Unknown even when they begin with a valid signature, such as
    // a 10-byte file starting with "%PDF-".
    if (stream.gcount() < static_cast<std::streamsize>(sizeof head))
        return Unknown;
    auto starts = [&](const char* magic, size_t length) { return std::strncmp(head, magic, length) == 0; };
    // The first byte selects the only signature worth comparing.
    switch (static_cast<unsigned char>(head[0])) {
    case 0xFF:
        return starts("\xFF\xD8\xFF", 3) ? Jpeg : Unknown;
    case 0x89:
        return starts("\x89PNG\r\n\x1A\n", 8) ? Png : Unknown;
    case 'G':
        return starts("GIF87a", 6) || starts("GIF89a", 6) ? Gif : Unknown;
    case 'I':
        return starts("II*", 3) ? Tiff : Unknown;
    case 'M':
        // "MM" alone counts as big-endian TIFF; the bytes after it are not checked.
        return starts("MM", 2) ? Tiff : Unknown;
    case '%':
        return starts("%PDF-", 5) ? Pdf : Unknown;
    default:
        return Unknown;
    }
}

bool isPdfFile(const QString& path) { return detectFileType(path) == Pdf; }

bool isImageFile(const QString& path)
{
    const FileType type = detectFileType(path);
    // TIFF is detected but is not counted as an image here.
    return type == Jpeg || type == Png || type == Gif;
}

} // namespace tessel::utils
