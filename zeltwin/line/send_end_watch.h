#pragma once
// Whether the last of a file's data has left us during a send, read from
// the protocol bytes themselves rather than from how the sending program
// ended: once it has, the far side may hold the whole file, whatever
// becomes of the transfer's closing handshake or of the call.
//
// ZModem: a file's data subpackets have reached its length (the length the
// ZFILE header's subpacket gives), or its ZEOF went out; every frame kind
// counts: binary with a 16- or 32-bit CRC, run-length encoded, hex, and
// the variable-length headers of each. Kermit: a file's
// data packets have carried its length (decoded with the prefixes both
// sides agreed on, the packets split at the end-of-line character each side
// asked for), or its EOF (Z) or the batch's end (B) went out.
//
// Errs towards "may have left": a byte misread here can only make an
// unconfirmed send look like one that may have reached the host, never the
// other way round, so a batch the host may hold is never offered again.

#include <QByteArray>
#include <QList>
#include <memory>

namespace zeltwin {

class SendEndWatch {
public:
    virtual ~SendEndWatch() = default;
    // Bytes our sending program put on the line.
    virtual void noteOurs(const QByteArray& bytes) = 0;
    // Bytes the far side sent back.
    virtual void noteTheirs(const QByteArray& bytes) = 0;
    bool lastDataSent() const { return lastDataSent_; }
    // The far side cancelled the transfer (ZModem: its run of CAN
    // characters; Kermit: its error packet): it said the send failed.
    bool farSideCancelled() const { return farSideCancelled_; }
    // The file under way (0 for the first; -1 before the first) and how
    // many bytes of its data have gone (Kermit: in the data packets the far
    // side acknowledged; ZModem: in the data sent): what a progress display
    // shows where the sending program tells nothing.
    int fileNumber() const { return fileNumber_; }
    qint64 fileProgress() const { return fileProgress_; }

protected:
    bool lastDataSent_ = false;
    bool farSideCancelled_ = false;
    int fileNumber_ = -1;
    qint64 fileProgress_ = 0;
};

// `fileSizes`: the sizes of the files sent, in their order (Kermit packets
// do not carry them).
std::unique_ptr<SendEndWatch> makeZmodemSendEndWatch();
std::unique_ptr<SendEndWatch> makeKermitSendEndWatch(QList<qint64> fileSizes);

} // namespace zeltwin
