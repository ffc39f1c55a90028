// A one-request-per-connection web server on 127.0.0.1 for the update-check tests: HTTPS with a certificate signed by
// a throwaway certificate authority that the test makes (and that only the checker under test is told to trust), or
// plain HTTP to show that such an address is never contacted. It answers each path from a table and remembers the
// paths it was asked for; unknown paths get a 404.
#pragma once

#include "support/Hang_Guard.h"

#include <juce_core/juce_core.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <csignal>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#ifndef CORVANE_OPENSSL_PROGRAM
#define CORVANE_OPENSSL_PROGRAM "openssl"
#endif

namespace corvane_test
{
// A certificate authority and a server certificate for 127.0.0.1 signed by it, made with the openssl program in a
// temporary folder that goes with this object.
class Throwaway_Authority
{
  public:
    Throwaway_Authority() : folder(juce::File::createTempFile("corvane-ca"))
    {
        folder.createDirectory();
        const auto extensions = folder.getChildFile("server.ext");
        extensions.replaceWithText("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                   "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n",
                                   false, false, "\n");
        run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-subj", "/CN=Corvane Test Authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign", "-keyout", path("ca.key"), "-out", path("ca.pem")});
        run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1",
             "-keyout", path("server.key"), "-out", path("server.csr")});
        run({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
             "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out", path("server.pem")});
    }

    ~Throwaway_Authority() { folder.deleteRecursively(); }

    juce::String authorityFile() const { return path("ca.pem"); }
    juce::String certificateFile() const { return path("server.pem"); }
    juce::String keyFile() const { return path("server.key"); }

  private:
    juce::String path(const char* name) const { return folder.getChildFile(name).getFullPathName(); }

    static void run(juce::StringArray arguments)
    {
        arguments.insert(0, CORVANE_OPENSSL_PROGRAM);
        juce::ChildProcess child;
        if (!child.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            throw std::runtime_error("cannot start openssl");
        const auto output = child.readAllProcessOutput();
        if (!child.waitForProcessToFinish(hangGuardMilliseconds) || child.getExitCode() != 0)
            throw std::runtime_error(("openssl failed: " + output).toStdString());
    }

    juce::File folder;
};

struct Canned_Reply
{
    Canned_Reply() = default;
    Canned_Reply(int statusIn, juce::String bodyIn, juce::String locationIn = {})
        : status(statusIn), body(std::move(bodyIn)), location(std::move(locationIn))
    {
    }

    int status = 0; // 0: not set up, answered with 404
    juce::String body;
    juce::String location;     // sent as a Location header when not empty
    std::string locationBytes; // sent as the Location header's bytes, text or not, in place of `location`
};

class Loopback_Server : private juce::Thread
{
  public:
    // HTTPS with the authority's server certificate; without one, plain HTTP.
    explicit Loopback_Server(const Throwaway_Authority* authority) : juce::Thread("LoopbackUpdateServer")
    {
        if (authority != nullptr)
        {
            context = SSL_CTX_new(TLS_server_method());
            if (context == nullptr ||
                SSL_CTX_use_certificate_file(context, authority->certificateFile().toRawUTF8(), SSL_FILETYPE_PEM) !=
                    1 ||
                SSL_CTX_use_PrivateKey_file(context, authority->keyFile().toRawUTF8(), SSL_FILETYPE_PEM) != 1)
                throw std::runtime_error("cannot set up TLS");
        }
        if (!listener.createListener(0, "127.0.0.1"))
            throw std::runtime_error("cannot listen on loopback");
        gate.signal();
        // A client that hangs up in the middle of a large reply (the checker's size cap) must cost the server one
        // failed write, not the test process.
        std::signal(SIGPIPE, SIG_IGN);
        startThread();
    }

    ~Loopback_Server() override
    {
        signalThreadShouldExit();
        stopThread(hangGuardMilliseconds);
        listener.close();
        if (context != nullptr)
            SSL_CTX_free(context);
    }

    juce::String origin() const
    {
        return juce::String(context != nullptr ? "https" : "http") +
               "://127.0.0.1:" + juce::String(listener.getBoundPort());
    }

    juce::String address(const juce::String& path) const { return origin() + path; }

    void answer(const juce::String& path, Canned_Reply reply)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        replies[path] = std::move(reply);
    }

    // While held, an accepted connection waits before its request is read, so a test can act while a check is
    // certainly in progress.
    void holdReplies() { gate.reset(); }
    void releaseReplies() { gate.signal(); }

    // Paths of the requests read, and connections accepted (a refused handshake counts only here).
    juce::StringArray requests() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }

    int connections() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return accepted;
    }

  private:
    // One connection's reads and writes, through TLS or straight on the socket.
    struct Channel
    {
        juce::StreamingSocket& socket;
        SSL* tls = nullptr;

        int read(char* buffer, int size)
        {
            if (tls != nullptr)
                return SSL_read(tls, buffer, size);
            if (socket.waitUntilReady(true, hangGuardMilliseconds) != 1)
                return -1;
            return socket.read(buffer, size, false);
        }

        void write(const std::string& data)
        {
            size_t done = 0;
            while (done < data.size())
            {
                const int chunk = (int)std::min<size_t>(data.size() - done, 16384);
                const int wrote = tls != nullptr ? SSL_write(tls, data.data() + done, chunk)
                                                 : socket.write(data.data() + done, chunk);
                if (wrote <= 0)
                    return;
                done += (size_t)wrote;
            }
        }
    };

    void run() override
    {
        while (!threadShouldExit())
        {
            if (listener.waitUntilReady(true, 20) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
            if (client == nullptr)
                continue;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++accepted;
            }
            while (!gate.wait(20) && !threadShouldExit())
            {
            }

            // A client that stops talking must not hold the server thread for ever; one that is merely slow (a
            // sanitizer build on a loaded machine) is waited for.
            timeval patience{static_cast<time_t>(hangGuard.count()), 0};
            setsockopt(client->getRawSocketHandle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));

            Channel channel{*client};
            if (context != nullptr)
            {
                channel.tls = SSL_new(context);
                SSL_set_fd(channel.tls, client->getRawSocketHandle());
                if (SSL_accept(channel.tls) == 1)
                    serve(channel);
                else
                    ERR_clear_error();
                SSL_shutdown(channel.tls);
                SSL_free(channel.tls);
            }
            else
            {
                serve(channel);
            }
        }
    }

    void serve(Channel& channel)
    {
        juce::String request;
        char buffer[1024];
        while (!request.contains("\r\n\r\n"))
        {
            const auto got = channel.read(buffer, (int)sizeof(buffer));
            if (got <= 0)
                break;
            request += juce::String::fromUTF8(buffer, got);
        }

        const auto path = request.fromFirstOccurrenceOf(" ", false, false).upToFirstOccurrenceOf(" ", false, false);
        Canned_Reply reply{404, "not here"};
        {
            const std::lock_guard<std::mutex> lock(mutex);
            asked.add(path);
            if (auto found = replies.find(path); found != replies.end())
                reply = found->second;
        }

        const auto body = reply.body.toStdString();
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Whatever\r\n";
        const auto location = reply.locationBytes.empty() ? reply.location.toStdString() : reply.locationBytes;
        if (!location.empty())
            head += "Location: " + location + "\r\n";
        head += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n";
        channel.write(head);
        channel.write(body);
    }

    SSL_CTX* context = nullptr;
    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    std::map<juce::String, Canned_Reply> replies;
    juce::StringArray asked;
    int accepted = 0;
    juce::WaitableEvent gate{true};
};

// A script put first on PATH in place of the desktop's xdg-open: it records each call's arguments, one per line,
// followed by an end marker, so a test can see what (if anything) would have been opened.
class Xdg_Open_Stub
{
  public:
    Xdg_Open_Stub() : folder(juce::File::createTempFile("corvane-xdg"))
    {
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                   record().getFullPathName() + "\"; done\nprintf '%s\\n' '--end--' >> \"" +
                                   record().getFullPathName() + "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        const char* old = std::getenv("PATH");
        oldPath = old != nullptr ? old : "";
        setenv("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~Xdg_Open_Stub()
    {
        setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The recorded lines (arguments and end markers) so far.
    juce::StringArray calls() const
    {
        juce::StringArray lines;
        if (record().existsAsFile())
            lines.addLines(record().loadFileAsString().trimEnd());
        return lines;
    }

  private:
    juce::File record() const { return folder.getChildFile("calls.txt"); }

    juce::File folder;
    juce::String oldPath;
};
} // namespace corvane_test
