/*
 * Runs a Thrift server and an optional HTTPS server that store what clients send and can answer
 * wrongly on request, and starts the same collector as a child process. A framed call reaches
 * ModeProcessor, which lets the generated processor hand the event to RecordingService, then picks
 * the reply by the current mode. The event list, mode and stop flag sit in one Impl behind one
 * mutex, and one condition variable wakes the waiting callers. In the child process case events
 * come back as JSON lines in a file, so eventJSON and eventFromJSON must stay each other's mirror.
 */
#include "tools/log-collector/LogCollector.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TThreadedServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>

#include "stats/thrift/ThriftQuorEventServer.h"

// Handed to posix_spawn so that the child collector inherits this process's environment.
extern char** environ;

namespace snapora::tools {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::TFramedTransport;
using apache::thrift::transport::TMemoryBuffer;

std::optional<std::string> ReceivedEvent::field(const std::string& key) const {
    if (!event.__isset.fields) return std::nullopt;
    const std::string* value = event.fields.find(key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// LogCollector owns this through a shared_ptr, while the server's objects and callbacks keep weak
// pointers. The mutex guards events, observer, mode, delayMs, stopping and storedBodies. The
// servers, their threads and ports are set and dropped without it, so start and stop calls must
// not overlap.
struct LogCollector::Impl {
    mutable std::mutex mutex;
    // Signalled for a new event, a new stored body and a stop. Each waiter therefore needs a
    // predicate, since a wake-up may be meant for another one.
    mutable std::condition_variable changed;
    std::vector<ReceivedEvent> events;
    std::function<void(const ReceivedEvent&)> observer;
    CollectorMode mode = CollectorMode::Normal;
    int delayMs = 2000;
    bool stopping = false;

    std::shared_ptr<apache::thrift::server::TThreadedServer> server;
    std::thread serveThread;
    int port = 0;

    std::unique_ptr<httplib::SSLServer> https;
    std::thread httpsThread;
    int httpsPort = 0;
    std::vector<std::string> storedBodies;

    // Stores the event and returns the total so far, taken under the same lock as the insertion,
    // so two connections recording at once get different counts. The third event returns 3, and
    // after clear() the next one returns 1.
    std::int32_t record(std::string method, const quor2::ThriftQuorEvent& event) {
        ReceivedEvent received{std::move(method), event};
        std::function<void(const ReceivedEvent&)> observerCopy;
        std::int32_t count;
        {
            std::lock_guard lock(mutex);
            events.push_back(received);
            count = static_cast<std::int32_t>(events.size());
            observerCopy = observer;
        }
        changed.notify_all();
        // Called on a copy after the lock is released, so the observer may call events() or
        // setMode() without deadlocking on the mutex.
        if (observerCopy) observerCopy(received);
        return count;
    }

    // Waits the slow mode's delay; false when the collector stops meanwhile.
    bool waitDelay() {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so the notify of a newly recorded event does not
        // cut the delay short. Only stopping does, and the negation turns that into false.
        return !changed.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return stopping; });
    }
};

namespace {

// The service: records what it is told.
class RecordingService final : public quor2::ThriftQuorEventServerIf {
public:
    // Weak because Impl owns the server, which owns the processor and through it this service. A
    // shared pointer here would close a cycle and keep Impl alive for good.
    explicit RecordingService(std::weak_ptr<LogCollector::Impl> impl) : impl_(std::move(impl)) {}

    void append(const quor2::ThriftQuorEvent& evt) override { record("append", evt); }
    void appendList(const std::vector<quor2::ThriftQuorEvent>& evt) override {
        for (const auto& event : evt) record("appendList", event);
    }
    std::int32_t ackedAppend(const quor2::ThriftQuorEvent& evt) override { return record("ackedAppend", evt); }
    std::int32_t ackedAppendList(const std::vector<quor2::ThriftQuorEvent>& evt) override {
        // The answer is the total after the list's last event, not the list's length: with 5
        // events stored and no other connection recording, a list of 3 returns 8. An empty list
        // returns 0 whatever was stored before.
        std::int32_t count = 0;
        for (const auto& event : evt) count = record("ackedAppendList", event);
        return count;
    }

private:
    std::int32_t record(const char* method, const quor2::ThriftQuorEvent& event) {
        const auto impl = impl_.lock();
        return impl ? impl->record(method, event) : 0;
    }
    std::weak_ptr<LogCollector::Impl> impl_;
};

// The generated processor, with the collector's misbehaving modes around it.
class ModeProcessor final : public apache::thrift::TProcessor {
public:
    ModeProcessor(std::shared_ptr<apache::thrift::TProcessor> generated, std::weak_ptr<LogCollector::Impl> impl)
        : generated_(std::move(generated)), impl_(std::move(impl)) {}

    // Returning false makes the Thrift server end this connection, and true lets it read the next
    // call.
    bool process(std::shared_ptr<TProtocol> in, std::shared_ptr<TProtocol> out, void* context) override {
        const auto impl = impl_.lock();
        if (!impl) return false;
        CollectorMode mode;
        {
            // The lock covers only this read. The generated processor ends up in Impl::record,
            // which takes the same non-recursive mutex. A mode change therefore applies from the
            // next call, not to one already under way.
            std::lock_guard lock(impl->mutex);
            mode = impl->mode;
        }
        if (mode == CollectorMode::Normal) return generated_->process(in, out, context);

        // Read and record the call as usual, with the proper reply kept aside.
        auto buffer = std::make_shared<TMemoryBuffer>();
        // Same limits and strict flags as the protocol factory in start, so the reply set aside
        // has the bytes a normal answer would have.
        auto aside = std::make_shared<TBinaryProtocol>(buffer, 0, 0, true, true);
        generated_->process(in, aside, context);
        const std::string reply = buffer->getBufferAsString();
        // The framed transport adds a correct length header on flush. Replies that must break the
        // framing or cut the connection need the socket beneath it.
        auto framed = std::dynamic_pointer_cast<TFramedTransport>(out->getTransport());
        auto socket = framed ? framed->getUnderlyingTransport() : out->getTransport();
        switch (mode) {
            case CollectorMode::Slow: {
                // A stop during the delay ends the connection with no reply, so stop() need not
                // wait the delay out.
                if (!impl->waitDelay()) return false;
                out->getTransport()->write(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                           static_cast<std::uint32_t>(reply.size()));
                out->getTransport()->flush();
                return true;
            }
            case CollectorMode::Garbage: {
                // The frame around these bytes is correct, so a client fails only when it parses
                // the message. The first four bytes, 01 02 20 74, read as a positive number, where
                // a strict binary protocol message starts with a version word whose top bit is
                // set.
                static const std::string garbage = "\x01\x02 this is no thrift message \xff\xfe";
                out->getTransport()->write(reinterpret_cast<const std::uint8_t*>(garbage.data()),
                                           static_cast<std::uint32_t>(garbage.size()));
                out->getTransport()->flush();
                return true;
            }
            case CollectorMode::HalfFrame: {
                // A frame starts with its length as four bytes in network order. For a 40-byte
                // reply the header promises 40, 20 bytes follow and the connection closes, so the
                // client meets the end of the stream in the middle of a frame.
                const std::uint32_t header = htonl(static_cast<std::uint32_t>(reply.size()));
                socket->write(reinterpret_cast<const std::uint8_t*>(&header), sizeof header);
                socket->write(reinterpret_cast<const std::uint8_t*>(reply.data()),
                              static_cast<std::uint32_t>(reply.size() / 2));
                socket->flush();
                socket->close();
                return false;
            }
            case CollectorMode::Drop:
                socket->close();
                return false;
            case CollectorMode::Exception: {
                // The method name and sequence id are fixed here, not taken from the call that was
                // read.
                out->writeMessageBegin("ackedAppend", apache::thrift::protocol::T_EXCEPTION, 0);
                apache::thrift::TApplicationException(apache::thrift::TApplicationException::INTERNAL_ERROR,
                                                      "the collector fails on purpose")
                    .write(out.get());
                out->writeMessageEnd();
                out->getTransport()->flush();
                return true;
            }
            case CollectorMode::NoResult: {
                out->writeMessageBegin("ackedAppend", apache::thrift::protocol::T_REPLY, 0);
                // A result struct holding only the stop marker is well-formed, so a client decodes
                // it without a protocol error and only then finds that the return value is absent.
                out->writeStructBegin("AckedAppend_result");
                out->writeFieldStop();
                out->writeStructEnd();
                out->writeMessageEnd();
                out->getTransport()->flush();
                return true;
            }
            // Already answered above. It is listed so that the switch names each mode without a
            // default.
            case CollectorMode::Normal: break;
        }
        return true;
    }

private:
    std::shared_ptr<apache::thrift::TProcessor> generated_;
    std::weak_ptr<LogCollector::Impl> impl_;
};

// Learns the port the server socket was bound to, just before it listens.
class PortListener final : public apache::thrift::server::TServerEventHandler {
public:
    // Thrift calls this on the serving thread once the server socket is bound and listening. It
    // only raises the flag start() waits for; the port number comes from the listen callback.
    void preServe() override {
        std::lock_guard lock(mutex);
        serving = true;
        ready.notify_all();
    }
    std::mutex mutex;
    std::condition_variable ready;
    bool serving = false;
};

// Marks the places where raw bytes go into JSON. The bytes pass unchanged, and invalid UTF-8 is
// dealt with when eventJSON dumps the document.
std::string text(const std::string& bytes) { return bytes; }

}  // namespace

LogCollector::LogCollector() : impl_(std::make_shared<Impl>()) {}

LogCollector::~LogCollector() { stop(); }

// Builds the chain of service, generated processor and mode processor, serves it on a new thread,
// and returns once that thread reports success or failure. Returns false at once if a server is
// already held.
bool LogCollector::start(const std::string& host, int port) {
    if (impl_->server) return false;
    auto service = std::make_shared<RecordingService>(impl_);
    auto generated = std::make_shared<quor2::ThriftQuorEventServerProcessor>(service);
    auto processor = std::make_shared<ModeProcessor>(generated, impl_);
    auto socket = std::make_shared<apache::thrift::transport::TServerSocket>(host, port);
    // Starts as the requested port and is overwritten with the one the system assigned, which
    // matters when 0 was asked for. It is shared and atomic because the callback runs on the
    // serving thread.
    auto boundPort = std::make_shared<std::atomic<int>>(port);
    socket->setListenCallback([boundPort](THRIFT_SOCKET fd) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family == AF_INET) {
            boundPort->store(ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port));
        }
    });
    auto server = std::make_shared<apache::thrift::server::TThreadedServer>(
        processor, socket, std::make_shared<apache::thrift::transport::TFramedTransportFactory>(),
        std::make_shared<apache::thrift::protocol::TBinaryProtocolFactory>(0, 0, true, true));
    auto listener = std::make_shared<PortListener>();
    server->setServerEventHandler(listener);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(impl_->mutex);
        // An earlier stop() leaves this set, and slow replies would then end immediately after a
        // restart.
        impl_->stopping = false;
    }
    // The lambda holds its own shared pointers, so the objects outlive this function. serve()
    // blocks until the server is stopped and throws when the address cannot be bound.
    impl_->serveThread = std::thread([server, failed, listener] {
        try {
            server->serve();
        } catch (const std::exception&) {
            failed->store(true);
            // Taking the mutex before notifying closes the gap in which start() has checked the
            // predicate but is not yet asleep. Without it the wake-up could be missed and a failed
            // bind would cost the full ten seconds.
            std::lock_guard lock(listener->mutex);
            listener->ready.notify_all();
        }
    });
    {
        std::unique_lock lock(listener->mutex);
        listener->ready.wait_for(lock, std::chrono::seconds(10), [&] { return listener->serving || failed->load(); });
    }
    if (!listener->serving || failed->load()) {
        server->stop();
        // Joined before returning, because destroying or overwriting a std::thread that is still
        // joinable terminates the program. With the server pointer still empty, start can be tried
        // again.
        impl_->serveThread.join();
        return false;
    }
    impl_->server = server;
    impl_->port = boundPort->load();
    return impl_->port > 0;
}

// The flag is raised and signalled before the server is stopped and joined, since a connection
// sleeping in waitDelay would otherwise hold the join up for its whole delay. A second call finds
// both servers gone and does nothing more. Recorded events and bodies stay readable.
void LogCollector::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    if (impl_->server) {
        impl_->server->stop();
        if (impl_->serveThread.joinable()) impl_->serveThread.join();
        impl_->server.reset();
    }
    if (impl_->https) {
        impl_->https->stop();
        if (impl_->httpsThread.joinable()) impl_->httpsThread.join();
        impl_->https.reset();
    }
}

int LogCollector::port() const { return impl_->port; }

void LogCollector::setMode(CollectorMode mode, int delayMs) {
    std::lock_guard lock(impl_->mutex);
    impl_->mode = mode;
    impl_->delayMs = delayMs;
}

std::vector<ReceivedEvent> LogCollector::events() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->events;
}

// Compares the total, not the arrivals since the call: with 3 events stored, waiting for 3 returns
// at once and waiting for 4 returns on the next one. At the timeout the result is whatever the
// comparison gives then.
bool LogCollector::waitForEventCount(std::size_t count, double seconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [&] { return impl_->events.size() >= count; });
}

// An empty function turns observing off. A connection may still be running its copy of the
// previous observer after this returns, so what that one captured must outlive the call. Several
// connections can call the observer at the same time.
void LogCollector::setEventObserver(std::function<void(const ReceivedEvent&)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

// Restarts the counts that acknowledgements report and the wait functions compare. Mode, delay and
// observer stay as they are.
void LogCollector::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->events.clear();
    impl_->storedBodies.clear();
}

bool LogCollector::startHTTPS(const std::string& certificatePath, const std::string& keyPath, const std::string& host) {
    if (impl_->https) return false;
    auto server = std::make_unique<httplib::SSLServer>(certificatePath.c_str(), keyPath.c_str());
    if (!server->is_valid()) return false;
    // The server belongs to Impl and keeps this handler, so a shared pointer in the handler would
    // be a cycle.
    std::weak_ptr<Impl> weak = impl_;
    server->Post("/_store", [weak](const httplib::Request& request, httplib::Response& response) {
        if (const auto impl = weak.lock()) {
            {
                std::lock_guard lock(impl->mutex);
                impl->storedBodies.push_back(request.body);
            }
            impl->changed.notify_all();
        }
        response.set_content("{\"result\":\"stored\"}", "application/json");
    });
    // Binding is separate from listening so that the port is known before the thread starts.
    const int port = server->bind_to_any_port(host);
    if (port <= 0) return false;
    impl_->httpsPort = port;
    // Ownership moves into Impl on the next line. The raw pointer stays valid for the thread
    // because stop() joins it before it resets the server.
    httplib::SSLServer* raw = server.get();
    impl_->https = std::move(server);
    impl_->httpsThread = std::thread([raw] { raw->listen_after_bind(); });
    while (!raw->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

int LogCollector::httpsPort() const { return impl_->httpsPort; }

std::vector<std::string> LogCollector::storedBodies() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->storedBodies;
}

bool LogCollector::waitForStoredBodyCount(std::size_t count, double seconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [&] { return impl_->storedBodies.size() >= count; });
}

bool LogCollector::writeSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate) {
        EVP_PKEY_free(key);
        X509_free(certificate);
        return false;
    }
    // X.509 counts versions from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Offsets are in seconds from now, and 86400 is 24 × 60 × 60. A certificate file kept for more
    // than a day is expired and has to be written again.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    // This pointer belongs to the certificate: the entry is added in place and the name must not
    // be freed. Using the same name as issuer makes the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // Clients match an IP address against the subject alternative name, and CA:TRUE lets the
    // certificate act as its own trust anchor in a CA bundle.
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(certificate, extension, -1);
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_EXTENSION_free(extension);
    }
    // Must come after all the setters, since the signature covers the content they fill in.
    X509_sign(certificate, key, EVP_sha256());
    FILE* certificateFile = std::fopen(certificatePath.c_str(), "w");
    FILE* keyFile = std::fopen(keyPath.c_str(), "w");
    // The chain stops at the first failure, so the key is not written if the certificate could not
    // be. Without a cipher the key is stored unencrypted and loads without a passphrase.
    const bool written = certificateFile && keyFile && PEM_write_X509(certificateFile, certificate) &&
                         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (certificateFile) std::fclose(certificateFile);
    if (keyFile) std::fclose(keyFile);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return written;
}

std::string LogCollector::eventJSON(const ReceivedEvent& received) {
    const quor2::ThriftQuorEvent& event = received.event;
    nlohmann::ordered_json json;
    json["method"] = received.method;
    // Only fields marked as set are written, so a reader can tell an unset field from an empty
    // one.
    if (event.__isset.projectName) json["projectName"] = event.projectName;
    if (event.__isset.projectVersion) json["projectVersion"] = event.projectVersion;
    if (event.__isset.logType) json["logType"] = event.logType;
    if (event.__isset.logSource) json["logSource"] = event.logSource;
    if (event.__isset.body) json["body"] = text(event.body);
    if (event.__isset.sendTime) json["sendTime"] = event.sendTime;
    if (event.__isset.host) json["host"] = event.host;
    if (event.__isset.fields) {
        // Created as an array so that a set but empty map is written as [] and is read back as
        // set. Each pair becomes a two-element array, which keeps the map's iteration order.
        nlohmann::ordered_json fields = nlohmann::ordered_json::array();
        for (const auto& [key, value] : event.fields) fields.push_back({key, text(value)});
        json["fields"] = std::move(fields);
    }
    // An indent of -1 puts everything on one line, and line breaks inside values are escaped, so
    // one line of a file holds exactly one event. Bytes that are not UTF-8 become replacement
    // characters and do not survive the round trip.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ReceivedEvent> LogCollector::eventFromJSON(const std::string& line) {
    // With exceptions off, a malformed line gives a discarded value, which is not an object and
    // ends in nullopt.
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object() || !json.contains("method")) return std::nullopt;
    ReceivedEvent received;
    received.method = json.value("method", "");
    quor2::ThriftQuorEvent& event = received.event;
    // Goes through the generated setter so that the field's set flag is raised with its value. A
    // missing key or a value that is not a string leaves the field unset. The contains() check
    // must come first, because a const JSON object may not be indexed with an absent key.
    const auto text = [&](const char* key, void (quor2::ThriftQuorEvent::*setter)(const std::string&)) {
        if (json.contains(key) && json[key].is_string()) (event.*setter)(json[key].get<std::string>());
    };
    text("projectName", &quor2::ThriftQuorEvent::__set_projectName);
    text("projectVersion", &quor2::ThriftQuorEvent::__set_projectVersion);
    text("logType", &quor2::ThriftQuorEvent::__set_logType);
    text("logSource", &quor2::ThriftQuorEvent::__set_logSource);
    text("body", &quor2::ThriftQuorEvent::__set_body);
    text("host", &quor2::ThriftQuorEvent::__set_host);
    if (json.contains("sendTime") && json["sendTime"].is_number_integer()) event.__set_sendTime(json["sendTime"].get<std::int64_t>());
    if (json.contains("fields") && json["fields"].is_array()) {
        QuorFieldMap fields;
        for (const auto& pair : json["fields"]) {
            // Entries that are not a pair of strings are skipped, and the rest of the map is still
            // read.
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
                fields.set(pair[0].get<std::string>(), pair[1].get<std::string>());
            }
        }
        event.__set_fields(fields);
    }
    return received;
}

LogCollectorProcess::LogCollectorProcess() = default;

LogCollectorProcess::~LogCollectorProcess() { stop(); }

bool LogCollectorProcess::start(const std::string& executable, const std::string& recordPath) {
    if (pid_ > 0) return false;
    int pipeEnds[2];
    // Close-on-exec keeps both original pipe ends out of the child. The copy that dup2 places on
    // its standard output does not inherit that flag and stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<std::string> arguments = {executable, "--host", "127.0.0.1", "--port", "0", "--record", recordPath};
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, so that vector must not change until the
    // spawn is done.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    // Stored before the port is known, so that the failure path below can end the child through
    // stop().
    pid_ = pid;
    recordPath_ = recordPath;
    // The first line the collector prints is "listening on PORT".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char c;
    pollfd entry{pipeEnds[0], POLLIN, 0};
    // The parent's write end is closed by now, so a child that exits early makes read return 0 and
    // ends the loop at once. The 100 ms poll keeps the deadline checked while the child is silent.
    while (std::chrono::steady_clock::now() < deadline && line.find('\n') == std::string::npos) {
        if (::poll(&entry, 1, 100) > 0) {
            if (::read(pipeEnds[0], &c, 1) != 1) break;
            line += c;
        }
    }
    ::close(pipeEnds[0]);
    // "listening on 40123" sets the port to 40123. An empty or different line does not match, and
    // the child is then stopped.
    if (std::sscanf(line.c_str(), "listening on %d", &port_) != 1 || port_ <= 0) {
        stop();
        return false;
    }
    return true;
}

// waitpid blocks until the child has ended and reaps it. Resetting the pid makes a repeated call
// harmless and allows a new start, while the record path stays, so events() still works
// afterwards.
void LogCollectorProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Reads the whole file anew on each call. A line the child has only half written fails to parse
// and is left out until a later call, and a file that cannot be opened gives an empty list.
std::vector<ReceivedEvent> LogCollectorProcess::events() const {
    std::vector<ReceivedEvent> events;
    std::ifstream file(recordPath_);
    std::string line;
    while (std::getline(file, line)) {
        if (auto event = LogCollector::eventFromJSON(line)) events.push_back(std::move(*event));
    }
    return events;
}

// Polls, because the child shares no condition variable with this process. The count is checked
// before the deadline, so even a wait of 0 seconds looks once.
bool LogCollectorProcess::waitForEventCount(std::size_t count, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (events().size() >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace snapora::tools
