#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <thrift/transport/TVirtualTransport.h>

// QuorTSocketClient2: the byte transport under the log collector's Thrift calls. One plain TCP
// connection over IPv4 (the first address the host name resolves to, the port's low 16 bits),
// opened when the transport is made; whole reads and whole writes; the framed transport stacks
// on it. Making it never fails: an unknown host, a socket that cannot be made or a refused or
// timed-out connection leave it unconnected (fdSocket() -1), which the first read or write
// reports.
//
// Every failure is a TTransportException with one of four reasons:
//   "Error the socket is closed."           read or write while unconnected or closed
//   "Cannot read. Remote side has closed."  the peer closed, or receiving failed or timed out
//   "Error writing to socket is failed."    sending failed or timed out (a closed peer included)
//   "End of output stream."                 sending accepted no byte
// The descriptor is released only by close() or destruction, never by a failure.
//
// Bounded waits: the connect, each send and each receive give up after the time-outs below, so
// a collector that stops answering never holds a sending thread for good. Sends never raise
// SIGPIPE (a peer that closed gives "Error writing to socket is failed.").
// One thread at a time.
class QuorTSocketClient2 : public apache::thrift::transport::TVirtualTransport<QuorTSocketClient2> {
public:
    // Seconds; 0 or less waits without bound.
    struct Timeouts {
        double connect = 10;
        double send = 15;
        double receive = 15;
    };
    static Timeouts timeouts();
    static void setTimeouts(Timeouts timeouts);

    // Opens the connection (an absent host leaves it unconnected).
    QuorTSocketClient2(const std::optional<std::string>& hostname, std::int32_t port);
    ~QuorTSocketClient2() override;
    QuorTSocketClient2(const QuorTSocketClient2&) = delete;
    QuorTSocketClient2& operator=(const QuorTSocketClient2&) = delete;

    // The socket descriptor; -1 when unconnected or closed.
    int fdSocket() const { return fdSocket_; }

    // Fills buffer[offset, offset + length) completely; answers length. A length of 0 answers 0
    // without touching the socket (but still raises when unconnected).
    std::int32_t readAll_offset_length(std::uint8_t* buffer, std::int32_t offset, std::int32_t length);
    // Sends data[offset, offset + length) completely.
    void write_offset_length(const std::uint8_t* data, std::uint32_t offset, std::uint32_t length);

    // The Thrift transport interface: read() answers at least one byte, readAll() exactly len.
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length);
    std::uint32_t readAll(std::uint8_t* buffer, std::uint32_t length);
    void write(const std::uint8_t* data, std::uint32_t length);
    bool isOpen() const override { return fdSocket_ != -1; }
    bool peek() override { return isOpen(); }
    // The connection is opened by the constructor; nothing to do.
    void open() override {}
    // Every write goes straight to the socket.
    void flush() override {}
    // Closes the descriptor if open; a second close does nothing.
    void close() override;

private:
    void requireOpen() const;
    std::uint32_t receiveSome(std::uint8_t* buffer, std::uint32_t length);

    int fdSocket_ = -1;
};
