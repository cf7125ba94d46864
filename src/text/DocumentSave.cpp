// Saving a document: atomically where the file can be replaced as it is, in place where it
// cannot, and never a byte lost on the way.
#include "Document.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "AtomicFile.h"
#include "FileFlags.h"
#include "FileIdentity.h"
#include "InPlaceFile.h"
#include "PluralText.h"
#include "Prompter.h"
#include "ShownName.h"
#include "SymbolicLink.h"

namespace {
// Units encoded and written at a time while saving.
constexpr int64_t SaveChunkUnits = 1 << 20;
constexpr char16_t ReplacementChar = 0xFFFD;
} // namespace

bool Document::save()
{
    if (m_fullPath.isEmpty())
        return false;
    QTextCodec *encoder = m_codec.qtCodec();
    if (!encoder) {
        Prompter::warning(tr("No QTextCodec for %1.").arg(QString::fromLatin1(m_codec.name())));
        return false;
    }
    const QString cannotWrite = tr("Cannot write file %1:\n%2.");
    const QString shownPath = ShownName::of(m_fullPath);
    auto askUnencodable = [&](qint64 count) {
        if (count <= 0)
            return true;
        const QString text =
            PluralText::pick(count, tr("%n character of %1 cannot be written in %2 and would be replaced.\nSave anyway?"),
                             tr("%n characters of %1 cannot be written in %2 and would be replaced.\nSave anyway?"))
                .arg(shownPath, QString::fromLatin1(m_codec.name()));
        return Prompter::question(text, Prompter::Yes | Prompter::No, Prompter::No) == Prompter::Yes;
    };

    // Write through a link to its target, so that the link stays a link. The system follows it, as for any program
    // that opens the name: it reads a relative link where the link really is, and refuses the links it does not
    // follow for this user.
    QString target = m_fullPath;
    bool makeThroughLink = false;
    if (int error = 0; SymbolicLink::isLink(m_fullPath)) {
        const QString real = SymbolicLink::resolve(m_fullPath, error);
        if (!real.isEmpty()) {
            target = real;
        } else if (error == ENOENT) {
            // A link to no file yet makes its target, once nothing is left to ask.
            makeThroughLink = true;
        } else {
            Prompter::warning(cannotWrite.arg(shownPath, SymbolicLink::refusalText(m_fullPath, error)));
            return false;
        }
    } else if (const QString real = SymbolicLink::resolve(m_fullPath, error); !real.isEmpty()) {
        target = real;
    }
    // Only plain files take the text: a pipe would block the save, and a device, a folder or
    // a socket is no place for it.
    FileIdentity identity = FileIdentity::of(target);
    if (identity.exists() && !identity.isRegular()) {
        Prompter::warning(cannotWrite.arg(shownPath, tr("It is not a regular file")));
        return false;
    }
    // Marked so that nobody may save there: told so, rather than as the first system call that fails.
    if (!makeThroughLink) {
        if (const QString marked = FileFlags::refusalText(target, identity.exists()); !marked.isEmpty()) {
            Prompter::warning(cannotWrite.arg(shownPath, marked));
            return false;
        }
    }
    // Another program's changes are not written over unasked, whatever time the file now says.
    if (identity.exists() && !identity.sameVersion(m_diskVersion)) {
        const QString text = tr("%1\nhas been changed on disk since it was opened or saved.\n"
                                "Do you want to overwrite it?")
                                 .arg(shownPath);
        if (Prompter::warning(text, Prompter::Overwrite | Prompter::Cancel, Prompter::Cancel) != Prompter::Overwrite) {
            // The user knows of this version now: the focus coming back does not offer it again.
            m_seenDiskVersion = identity;
            return false;
        }
    }
    if (!askLossyCodes())
        return false;
    // The file made through the link goes again when the save writes nothing.
    QString madePath;
    FileIdentity made;
    const auto unmake = qScopeGuard([&] { SymbolicLink::removeMade(madePath, made); });
    if (makeThroughLink) {
        int error = 0;
        madePath = SymbolicLink::makeTarget(m_fullPath, made, error);
        if (madePath.isEmpty()) {
            Prompter::warning(cannotWrite.arg(shownPath, SymbolicLink::refusalText(m_fullPath, error)));
            return false;
        }
        target = madePath;
        identity = made;
    }

    // A new file in place of the old one would split the names that share it: those are
    // rewritten in place, as are files whose owner, group or extended attributes a new file
    // could not be given.
    bool inPlace = identity.exists() && identity.links() > 1;
    QString errorText;
    // Characters written as the codec's substitute.
    qint64 unwritten = 0;
    // No room for a second copy of the file (blocks or inodes): the file itself may still take the new text.
    auto noRoom = [&identity](int error) { return identity.exists() && (error == ENOSPC || error == EDQUOT); };
    if (!inPlace) {
        // What copies of the old text cut short by a crash left belongs to this version of the file, which a new
        // one replaces here: they go now, found by the file (an in-place save does it before its own copy).
        if (identity.exists())
            InPlaceFile::removeStalePartials(target);
        AtomicFile out(target);
        if (out.open()) {
            qint64 invalid = 0;
            qint64 bytes = 0;
            // Straight to the descriptor, so that a failed write tells the system's reason.
            int error = 0;
            auto put = [&](const QByteArray &b) {
                return InPlaceFile::writeAll(int(out.handle()), b.constData(), b.size(), error);
            };
            if (!writeText(put, encoder, invalid, bytes, errorText)) {
                out.cancelWriting();
                if (errorText.isEmpty() && noRoom(error)) {
                    inPlace = true;
                } else {
                    if (errorText.isEmpty())
                        errorText = qt_error_string(error);
                    Prompter::warning(cannotWrite.arg(shownPath, errorText));
                    return false;
                }
            } else if (identity.exists() && !identity.applyTo(out.handle(), target)) {
                // Not the file's own owner, group, access list or attributes: it is rewritten instead.
                out.cancelWriting();
                inPlace = true;
            } else {
                if (!askUnencodable(invalid)) {
                    out.cancelWriting();
                    return false;
                }
                if (!out.commit()) {
                    Prompter::warning(cannotWrite.arg(shownPath, out.errorString()));
                    return false;
                }
                unwritten = invalid;
            }
        } else if ((identity.exists() && !QFileInfo(QFileInfo(target).absolutePath()).isWritable())
                   || noRoom(out.error())) {
            // The folder takes no new file: the file itself is rewritten.
            inPlace = true;
        } else {
            Prompter::warning(cannotWrite.arg(shownPath, out.errorString()));
            return false;
        }
    }
    if (inPlace) {
        // Counted first: the file is asked for room for all of it before its first byte changes.
        qint64 invalid = 0;
        qint64 bytes = 0;
        if (!writeText([](const QByteArray &) { return true; }, encoder, invalid, bytes, errorText)) {
            Prompter::warning(cannotWrite.arg(shownPath, errorText));
            return false;
        }
        if (!askUnencodable(invalid))
            return false;
        InPlaceFile out;
        auto put = [&out](const QByteArray &b) { return out.write(b.constData(), b.size()); };
        if (!out.open(target, bytes) || !writeText(put, encoder, invalid, bytes, errorText) || !out.commit()) {
            if (errorText.isEmpty())
                errorText = out.errorString();
            out.rollback();
            // The old bytes again, perhaps under a time that could not be put back: still the version last
            // read, not another program's change.
            const FileIdentity restored = out.restoredVersion();
            if (restored.exists()) {
                if (out.oldVersion().sameVersion(m_diskVersion))
                    m_diskVersion = restored;
                if (out.oldVersion().sameVersion(m_seenDiskVersion))
                    m_seenDiskVersion = restored;
            }
            Prompter::warning(cannotWrite.arg(shownPath, errorText));
            return false;
        }
        unwritten = invalid;
    }
    // Written: the file made through the link stays.
    madePath.clear();
    // The text shows what the file holds (one undo step before the save point), or stays unsaved.
    const bool shown = adoptWrittenText(unwritten);
    m_buffer->onSaved();
    if (!shown)
        m_buffer->setModified(true);
    m_lastModified = QFileInfo(target).lastModified();
    m_diskVersion = FileIdentity::of(target);
    m_seenDiskVersion = FileIdentity();
    m_goneSeen = false;
    // The file now holds what was written: nothing left to ask about.
    m_undecodable = 0;
    m_twoWayCodes = 0;
    return true;
}

bool Document::saveAs(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString full = info.absoluteFilePath();
    if (full == m_fullPath && info.fileName() == m_fileName)
        return save();
    // The new name is tried without being shown; what save() learns of the file there goes with it on a refusal.
    const QString oldPath = m_fullPath;
    const QString oldName = m_fileName;
    const FileIdentity oldDiskVersion = m_diskVersion;
    const FileIdentity oldSeenDiskVersion = m_seenDiskVersion;
    if (full != m_fullPath) {
        m_diskVersion = FileIdentity::of(full);
        m_seenDiskVersion = FileIdentity();
    }
    m_fullPath = full;
    m_fileName = info.fileName();
    if (save()) {
        Q_EMIT nameChanged();
        return true;
    }
    m_fullPath = oldPath;
    m_fileName = oldName;
    m_diskVersion = oldDiskVersion;
    m_seenDiskVersion = oldSeenDiskVersion;
    return false;
}

bool Document::askLossyCodes()
{
    qint64 replaced = 0;
    if (m_undecodable > 0)
        replaced = std::clamp<qint64>(countReplacementChars() - m_keptReplacementChars, 0, m_undecodable);
    const qint64 twoWay = m_codec == m_loadCodec ? m_twoWayCodes : 0;
    if (replaced == 0 && twoWay == 0)
        return true;
    QStringList what;
    if (replaced > 0) {
        what << PluralText::pick(replaced,
                                 tr("%n byte sequence that could not be read as %1 will be written as \uFFFD."),
                                 tr("%n byte sequences that could not be read as %1 will be written as \uFFFD."))
                    .arg(QString::fromLatin1(m_loadCodec.name()));
    }
    if (twoWay > 0) {
        what << PluralText::pick(twoWay, tr("%n character will be written with other bytes than it was read from."),
                                 tr("%n characters will be written with other bytes than they were read from."));
    }
    const QString text =
        tr("Saving %1:\n%2\nSave anyway?").arg(ShownName::of(m_fullPath), what.join(QLatin1Char('\n')));
    return Prompter::question(text, Prompter::Save | Prompter::Cancel, Prompter::Cancel) == Prompter::Save;
}

qint64 Document::countReplacementChars() const
{
    const GapBuffer &store = m_buffer->store();
    const char16_t *first = store.firstPart();
    const char16_t *second = store.secondPart();
    qint64 n = first ? std::count(first, first + store.firstPartLength(), ReplacementChar) : 0;
    if (second)
        n += std::count(second, second + store.secondPartLength(), ReplacementChar);
    return n;
}

bool Document::writeText(const std::function<bool(const QByteArray &)> &put, QTextCodec *encoder, qint64 &invalid,
                         qint64 &bytes, QString &errorText)
{
    invalid = 0;
    bytes = 0;
    auto give = [&](const QByteArray &b) {
        if (b.isEmpty())
            return true;
        bytes += b.size();
        return put(b);
    };
    if (m_bomLength != 0 && !give(m_codec.byteOrderMark()))
        return false;

    // One state for the whole file; chunks never end between the halves of a surrogate pair.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const GapBuffer &store = m_buffer->store();
    const int64_t length = store.length();
    std::vector<char16_t> copy;
    try {
        for (int64_t pos = 0; pos < length;) {
            int64_t n = std::min(SaveChunkUnits, length - pos);
            if (pos < store.gapPos() && pos + n > store.gapPos())
                n = store.gapPos() - pos;
            const char16_t *p = store.ptr(pos);
            if (pos + n < length && QChar::isHighSurrogate(p[n - 1])) {
                // Take the low half from across the gap or the chunk border.
                copy.resize(n + 1);
                store.read(pos, copy.data(), n + 1);
                p = copy.data();
                ++n;
            }
            int64_t encode = n;
            const bool loneAtEnd = pos + n == length && QChar::isHighSurrogate(p[n - 1]) && !m_codec.isUtf16();
            if (loneAtEnd)
                --encode; // a stateful encoder would keep it back for good
            QByteArray out = encoder->fromUnicode(reinterpret_cast<const QChar *>(p), static_cast<int>(encode), &state);
            if (loneAtEnd) {
                out += encoder->fromUnicode(QStringLiteral("?"));
                ++invalid;
            }
            if (!give(out))
                return false;
            pos += n;
        }
    } catch (const std::bad_alloc &) {
        errorText = tr("Out of memory");
        return false;
    }
    invalid += state.invalidChars;
    return true;
}
