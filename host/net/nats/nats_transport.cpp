// SPDX-License-Identifier: MIT
#include "host/net/nats/nats_transport.h"

#include <nats/nats.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace net {

namespace {

// Sends and receives messages through a NATS JetStream stream, with the server work kept on a
// thread of its own. publish() and follow() only note work under mu and wake that thread; its
// run() makes sure of the stream, then subscribes, then sends the outbox in order. Messages come
// in through onmessage on the library's threads and wait in inbox for receive(). A reconnect sets
// resubscribe, and run() then follows each subject again after the last sequence delivered. run()
// releases mu around its requests to the server, because the callbacks and seterror() take it.
class NatsTransport : public Transport {
public:
    NatsTransport(const std::vector<std::string>& servers, const LogConfig& log);
    ~NatsTransport() override;

    void publish(const std::string& subject, std::vector<uint8_t> data, const std::string& id) override;
    void follow(const std::string& subject, uint64_t from) override;
    std::optional<Delivery> receive() override;
    bool wait(int ms) override;
    LinkState state() const override;
    size_t unsent() const override;
    std::string lasterror() const override;
    void close() override;

private:
    struct Pending {
        std::string subject, id;
        std::vector<uint8_t> data;
    };
    struct Followed {
        uint64_t last = 0;  // the last sequence delivered
        natsSubscription* sub = nullptr;
    };

    LogConfig logconfig;
    natsOptions* opts = nullptr;
    natsConnection* conn = nullptr;
    jsCtx* js = nullptr;

    // Shared by the caller's thread, the sender and the library's callbacks. The handles opts,
    // conn and js are set in the constructor, before the sender starts, and are read without it.
    mutable std::mutex mu;
    std::condition_variable work;     // the sender thread: something to do
    std::condition_variable arrived;  // wait(): something to receive
    std::deque<Pending> outbox;
    std::deque<Delivery> inbox;
    std::map<std::string, Followed> followed;
    bool resubscribe = false;  // the link came back: follow again from the last delivered
    bool streamready = false;
    bool stopping = false;
    bool gaveup = false;
    std::string error;
    std::thread sender;

    static void onmessage(natsConnection*, natsSubscription*, natsMsg* msg, void* self);
    static void onreconnected(natsConnection*, void* self);
    void run();
    bool ensurestream();
    void subscribe(const std::string& subject, Followed& f);
    void seterror(const std::string& what, natsStatus s);
};

void NatsTransport::seterror(const std::string& what, natsStatus s) {
    // Takes mu itself, and the mutex is not recursive, so a caller must not hold it.
    std::lock_guard<std::mutex> g(mu);
    error = what + ": " + natsStatus_GetText(s);
}

NatsTransport::NatsTransport(const std::vector<std::string>& servers, const LogConfig& log) : logconfig(log) {
    std::vector<const char*> urls;
    for (const std::string& s : servers) urls.push_back(s.c_str());
    natsStatus s = natsOptions_Create(&opts);
    // Each step runs only if the one before it succeeded, so s ends up holding the first failure.
    if (s == NATS_OK) s = natsOptions_SetServers(opts, urls.data(), static_cast<int>(urls.size()));
    // Keep trying for as long as the game runs: a server restarted or a
    // network cut for a while must not end the game.
    if (s == NATS_OK) s = natsOptions_SetMaxReconnect(opts, -1);
    // Tries at a server come 200 ms apart plus up to 50 ms of jitter, so clients cut off together
    // do not all return at the same instant.
    if (s == NATS_OK) s = natsOptions_SetReconnectWait(opts, 200);
    if (s == NATS_OK) s = natsOptions_SetReconnectJitter(opts, 50, 50);
    // With a callback for the first connection, connecting does not wait for
    // the server: a guest may start before it (the thread below waits).
    if (s == NATS_OK) s = natsOptions_SetRetryOnFailedConnect(opts, true, onreconnected, this);
    if (s == NATS_OK) s = natsOptions_SetReconnectedCB(opts, onreconnected, this);
    // A link that dies without an error is noticed by its unanswered pings: one goes out every
    // 2000 ms and two may be outstanding, so it takes seconds.
    if (s == NATS_OK) s = natsOptions_SetPingInterval(opts, 2000);
    if (s == NATS_OK) s = natsOptions_SetMaxPingsOut(opts, 2);
    if (s == NATS_OK) {
        s = natsConnection_Connect(&conn, opts);
        if (s == NATS_NOT_YET_CONNECTED) s = NATS_OK;  // it goes on trying
    }
    if (s == NATS_OK) s = natsConnection_JetStream(&js, conn, nullptr);
    if (s != NATS_OK) {
        seterror("connect", s);
        // No sender thread exists after this, and conn may be null; state() reports closed from
        // this flag alone.
        gaveup = true;
        return;
    }
    // Started last, since run() uses conn and js from its first round.
    sender = std::thread([this] { run(); });
}

NatsTransport::~NatsTransport() {
    // close() has ended the sender and the callbacks by now, so nothing uses the handles while
    // they are destroyed. If close() was called earlier, this call returns at once.
    close();
    jsCtx_Destroy(js);
    natsConnection_Destroy(conn);
    natsOptions_Destroy(opts);
}

void NatsTransport::close() {
    {
        std::lock_guard<std::mutex> g(mu);
        if (stopping) return;
        stopping = true;
    }
    work.notify_all();
    // Joined with mu released, because run() needs it to see stopping. This can last as long as a
    // server call under way. Afterwards no other thread touches the sub handles, and the loop
    // below also runs without mu: a drain waits for onmessage, which takes it.
    if (sender.joinable()) sender.join();
    for (auto& [subject, f] : followed) {
        if (!f.sub) continue;
        // Drained, the subscription's callback has returned for good before
        // this object goes; without a link there is nothing left to deliver.
        if (natsSubscription_Drain(f.sub) == NATS_OK)
            natsSubscription_WaitForDrainCompletion(f.sub, 2000);
        else
            natsSubscription_Unsubscribe(f.sub);
        natsSubscription_Destroy(f.sub);
        f.sub = nullptr;
    }
    if (conn) natsConnection_Close(conn);
    // Wakes a wait() in progress. What is already in inbox can still be received after closing.
    arrived.notify_all();
}

void NatsTransport::publish(const std::string& subject, std::vector<uint8_t> data, const std::string& id) {
    {
        std::lock_guard<std::mutex> g(mu);
        if (stopping) return;
        outbox.push_back({subject, id, std::move(data)});
    }
    work.notify_all();
}

void NatsTransport::follow(const std::string& subject, uint64_t from) {
    {
        std::lock_guard<std::mutex> g(mu);
        Followed& f = followed[subject];
        // last is one before the first sequence wanted: from 5 gives last 4, so subscribe() starts
        // at 5 and onmessage accepts 5 and up. From 0 and 1 both mean the start of the log.
        f.last = from > 0 ? from - 1 : 0;
        resubscribe = true;
    }
    work.notify_all();
}

std::optional<Delivery> NatsTransport::receive() {
    std::lock_guard<std::mutex> g(mu);
    if (inbox.empty()) return std::nullopt;
    Delivery d = std::move(inbox.front());
    inbox.pop_front();
    return d;
}

bool NatsTransport::wait(int ms) {
    std::unique_lock<std::mutex> g(mu);
    // Closing also ends the wait, so inbox is looked at once more: true means there is something
    // to receive, not merely that the wait ended.
    return arrived.wait_for(g, std::chrono::milliseconds(ms), [this] { return !inbox.empty() || stopping; }) &&
           !inbox.empty();
}

LinkState NatsTransport::state() const {
    {
        std::lock_guard<std::mutex> g(mu);
        // Tested before conn is used, as conn may be null after a failed connect.
        if (gaveup || stopping) return LinkState::closed;
    }
    switch (natsConnection_Status(conn)) {
        case NATS_CONN_STATUS_CONNECTED: return LinkState::connected;
        case NATS_CONN_STATUS_CONNECTING: return LinkState::connecting;
        case NATS_CONN_STATUS_CLOSED: return LinkState::closed;
        default: return LinkState::reconnecting;
    }
}

size_t NatsTransport::unsent() const {
    std::lock_guard<std::mutex> g(mu);
    return outbox.size();
}

std::string NatsTransport::lasterror() const {
    std::lock_guard<std::mutex> g(mu);
    return error;
}

void NatsTransport::onmessage(natsConnection*, natsSubscription*, natsMsg* msg, void* self) {
    auto* t = static_cast<NatsTransport*>(self);
    jsMsgMetaData* meta = nullptr;
    // Only messages delivered by JetStream carry this data; without a stream sequence a message
    // cannot be placed in order and is just freed.
    if (natsMsg_GetMetaData(&meta, msg) == NATS_OK) {
        const uint64_t seq = meta->Sequence.Stream;
        const char* subject = natsMsg_GetSubject(msg);
        const auto* bytes = reinterpret_cast<const uint8_t*>(natsMsg_GetData(msg));
        const int n = natsMsg_GetDataLength(msg);
        {
            std::lock_guard<std::mutex> g(t->mu);
            auto it = t->followed.find(subject);
            // A consumer made again after a lost link may repeat what the old
            // one delivered: each sequence goes to the game once, in order.
            if (it != t->followed.end() && seq > it->second.last) {
                it->second.last = seq;
                // The bytes are copied because they belong to msg, which this callback must
                // destroy before it returns.
                t->inbox.push_back({subject, seq, std::vector<uint8_t>(bytes, bytes + n)});
            }
        }
        t->arrived.notify_all();
        jsMsgMetaData_Destroy(meta);
    }
    natsMsg_Destroy(msg);
}

void NatsTransport::onreconnected(natsConnection*, void* self) {
    auto* t = static_cast<NatsTransport*>(self);
    {
        std::lock_guard<std::mutex> g(t->mu);
        // A restarted server may have lost the consumers: follow again from
        // what was delivered last (on the first connection: what follow()
        // asked for).
        t->resubscribe = true;
    }
    t->work.notify_all();
}

bool NatsTransport::ensurestream() {
    jsStreamInfo* si = nullptr;
    jsErrCode jerr = static_cast<jsErrCode>(0);
    natsStatus s = js_GetStreamInfo(&si, js, logconfig.stream.c_str(), nullptr, &jerr);
    // An existing stream is used with the settings it has; logconfig's limits apply only when the
    // stream is made here.
    if (s == NATS_OK) {
        jsStreamInfo_Destroy(si);
        return true;
    }
    // Only a definite "not found" leads to making the stream. Other errors, such as a timeout,
    // return false and run() asks again after a pause.
    if (s != NATS_NOT_FOUND) {
        seterror("stream info", s);
        return false;
    }
    jsStreamConfig cfg;
    jsStreamConfig_Init(&cfg);
    cfg.Name = logconfig.stream.c_str();
    const char* subjects[1] = {logconfig.subjects.c_str()};
    cfg.Subjects = subjects;
    cfg.SubjectsLen = 1;
    cfg.Storage = js_FileStorage;
    cfg.Retention = js_LimitsPolicy;
    cfg.Discard = js_DiscardOld;
    // JetStream takes durations in nanoseconds: 60 seconds become 60000000000.
    cfg.MaxAge = logconfig.maxage_seconds * 1000000000LL;
    cfg.MaxMsgsPerSubject = logconfig.maxmsgs_per_subject;
    cfg.MaxMsgSize = logconfig.maxmsgsize;
    cfg.MaxBytes = logconfig.maxbytes;
    // Within this window the server drops a message whose id it already has, which lets run()
    // resend one whose acknowledgement was lost.
    cfg.Duplicates = logconfig.duplicate_window_seconds * 1000000000LL;
    cfg.Replicas = logconfig.replicas;
    s = js_AddStream(&si, js, &cfg, nullptr, &jerr);
    if (s == NATS_OK) {
        jsStreamInfo_Destroy(si);
        return true;
    }
    // Another client made it at the same moment.
    if (jerr == JSStreamNameExistErr) return true;
    seterror("add stream", s);
    return false;
}

void NatsTransport::subscribe(const std::string& subject, Followed& f) {
    if (f.sub) {
        natsSubscription_Unsubscribe(f.sub);
        natsSubscription_Destroy(f.sub);
        f.sub = nullptr;
    }
    jsSubOptions so;
    jsSubOptions_Init(&so);
    so.Stream = logconfig.stream.c_str();
    so.Config.DeliverPolicy = js_DeliverByStartSequence;
    so.Config.OptStartSeq = f.last + 1;
    // The server tracks no acknowledgements; Followed::last is the record of what arrived and
    // where to resume.
    so.Config.AckPolicy = js_AckNone;
    so.Config.FilterSubject = subject.c_str();
    so.ManualAck = true;  // nothing to acknowledge with AckNone
    jsErrCode jerr = static_cast<jsErrCode>(0);
    natsSubscription* sub = nullptr;
    natsStatus s = js_Subscribe(&sub, js, subject.c_str(), onmessage, this, nullptr, &so, &jerr);
    if (s != NATS_OK) {
        // Must come before the lock below, as seterror() takes mu too.
        seterror("subscribe " + subject, s);
        std::lock_guard<std::mutex> g(mu);
        resubscribe = true;  // try again when the link allows
        return;
    }
    f.sub = sub;
}

void NatsTransport::run() {
    std::unique_lock<std::mutex> g(mu);
    bool stuck = false;  // the last round could do nothing: pause before the next
    while (!stopping) {
        // After a failed round the work is still pending, so the fuller condition would be true at
        // once and the loop would spin. Only stopping cuts this pause short.
        if (stuck)
            work.wait_for(g, std::chrono::milliseconds(100), [this] { return stopping; });
        else
            work.wait_for(g, std::chrono::milliseconds(100),
                          [this] { return stopping || resubscribe || !outbox.empty() || !streamready; });
        stuck = false;
        if (stopping) break;
        if (natsConnection_Status(conn) != NATS_CONN_STATUS_CONNECTED) {
            stuck = true;
            continue;
        }
        if (!streamready) {
            g.unlock();
            const bool ok = ensurestream();
            g.lock();
            streamready = ok;
            if (!ok) {
                stuck = true;
                continue;
            }
        }
        if (resubscribe) {
            // Cleared before the work, so a follow(), a reconnect or a failed subscribe() that
            // sets it while mu is released brings another round.
            resubscribe = false;
            // The subscriptions are made without the lock: their first
            // messages come to onmessage, which takes it.
            std::vector<std::string> subjects;
            // follow() may add to the map while mu is released, so this round works from a copied
            // list; a subject added meanwhile has set resubscribe again.
            for (auto& [subject, f] : followed) subjects.push_back(subject);
            for (const std::string& subject : subjects) {
                Followed copy = followed[subject];
                natsSubscription* old = followed[subject].sub;
                followed[subject].sub = nullptr;
                g.unlock();
                if (old) {
                    natsSubscription_Unsubscribe(old);
                    natsSubscription_Destroy(old);
                }
                copy.sub = nullptr;
                subscribe(subject, copy);
                g.lock();
                // Only the handle is written back. onmessage may have advanced last since the copy
                // was taken, and storing the whole copy would turn it back and let repeats
                // through.
                followed[subject].sub = copy.sub;
                if (!copy.sub) stuck = true;
            }
        }
        while (!outbox.empty() && !stopping) {
            // Copied, not taken out: the message stays in front, and counted by unsent(), until
            // its fate is known. publish() may add behind it meanwhile, but only this thread
            // removes.
            Pending p = outbox.front();
            g.unlock();
            natsMsg* msg = nullptr;
            natsStatus s =
                natsMsg_Create(&msg, p.subject.c_str(), nullptr, reinterpret_cast<const char*>(p.data.data()),
                               static_cast<int>(p.data.size()));
            jsPubOptions po;
            jsPubOptions_Init(&po);
            po.MsgId = p.id.empty() ? nullptr : p.id.c_str();
            po.MaxWait = 2000;
            jsPubAck* ack = nullptr;
            jsErrCode jerr = static_cast<jsErrCode>(0);
            // Waits up to MaxWait for the server's acknowledgement. A timeout does not tell
            // whether the message was stored, so the next try sends the same id.
            if (s == NATS_OK) s = js_PublishMsg(&ack, js, msg, &po, &jerr);
            jsPubAck_Destroy(ack);
            natsMsg_Destroy(msg);
            if (s != NATS_OK) seterror("publish " + p.subject, s);
            // A message the server will never take (too big for it) is
            // dropped: resent forever it would hold up every one after it.
            const bool never = s == NATS_MAX_PAYLOAD || jerr == JSStreamMessageExceedsMaximumErr;
            g.lock();
            if (s != NATS_OK && !never) {
                stuck = true;  // kept for the next try
                break;
            }
            // Reached when the message was stored or can never be; after any other failure the
            // break above keeps it first, so order holds.
            outbox.pop_front();
        }
    }
}

}  // namespace

// Returns an object even when connecting failed: state() is then closed and lasterror() gives the
// reason.
std::unique_ptr<Transport> connectnats(const std::vector<std::string>& servers, const LogConfig& log) {
    return std::make_unique<NatsTransport>(servers, log);
}

}  // namespace net
