#include "links/sdk/BaseConnection.h"

#include "links/net/TcpBaseClient.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"

#include <QHostAddress>
#include <QTimer>
#include <algorithm>

namespace vt
{

namespace
{
// Keypads behind the in-process base when nobody supplied one.
constexpr int kDefaultSimKeypads = 100;
} // namespace

int ReconnectDelayMs(int attempt)
{
    constexpr int kFirstMs = 1000;
    constexpr int kLongestMs = 30000;
    if (attempt <= 0)
        return kFirstMs;
    if (attempt >= 5)
        return kLongestMs;
    return std::min(kLongestMs, kFirstMs << attempt);
}

BaseConnection::BaseConnection(QObject* parent) : QObject(parent)
{
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &BaseConnection::startTcp);
}

BaseConnection::~BaseConnection()
{
    Close();
    for (SdkObject* o : objects_)
        if (o)
            o->conn_ = nullptr;
}

bool BaseConnection::ReconnectPending() const { return retry_->isActive(); }

QString BaseConnection::FailureKey() const
{
    return type_ == Tcp && !host_.isNull() ? TcpBaseClient::FailureKey(host_, port_) : QString();
}

void BaseConnection::SetSimulator(SimBaseStation* sim)
{
    if (sim_ && open_ && type_ == Usb)
        Close();
    sim_ = sim;
}

SimBaseStation* BaseConnection::Simulator()
{
    if (!sim_) {
        ownSim_ = std::make_unique<SimBaseStation>(kDefaultSimKeypads);
        ownSim_->useShowPar();
        sim_ = ownSim_.get();
    }
    return sim_;
}

QString BaseConnection::Open(int connectType, const QString& baseId)
{
    Close();
    type_ = connectType;
    baseId_ = baseId.trimmed().toInt();
    const SdkCommand open{SdkOp::Open, SdkTarget::Connection, {QString::number(baseId_)}, {}};
    if (connectType == Usb) {
        SimBaseStation* sim = Simulator();
        sim->setSink(this);
        open_ = true;
        return sim->apply(open);
    }
    if (connectType != Tcp)
        return QStringLiteral("连接类型无效: ") + QString::number(connectType);

    QHostAddress host;
    if (!host.setAddress(ip_) || host.isNull()) {
        const QString msg = QStringLiteral("基站IP地址无效: ") + ip_;
        emit LinkError(msg);
        return msg;
    }
    if (secret_.isEmpty()) {
        const QString msg = QStringLiteral("未设置基站连接密钥");
        emit LinkError(msg);
        return msg;
    }
    host_ = host;
    open_ = true;
    attempt_ = 0;
    linkUp_ = false;
    offlineSent_ = false;
    startTcp();
    return {};
}

void BaseConnection::startTcp()
{
    if (!open_ || type_ != Tcp || tcp_)
        return;
    // One session at a time: a base serving one host must have heard the last one go.
    if (!closing_.isEmpty()) {
        startWaiting_ = true;
        return;
    }
    startWaiting_ = false;
    tcp_ = new TcpBaseClient(host_, port_, secret_, this);
    tcp_->onEvent = [this](const SdkEvent& ev) { onTcpEvent(ev); };
    tcp_->onReady = [this] { onTcpReady(); };
    tcp_->onFailed = [this](const QString& message) { onTcpFailed(message); };
    tcp_->start();
    // Both wait in the client until the base has proved itself.
    tcp_->send(SdkCommand{SdkOp::Open, SdkTarget::Connection, {QString::number(baseId_)}, {}});
    // A new session: the base's state is what it answers to the open.
    baseOffline_ = false;
    if (scan_)
        // The scan the base ran before the link went goes on.
        tcp_->send(resumeCommand());
}

SdkCommand BaseConnection::resumeCommand() const
{
    // It must not clear the answers given.
    SdkCommand resume = *scan_;
    const int flag = NewFlagArg(resume.target);
    if (flag >= 0 && flag < resume.args.size())
        resume.args[flag] = QStringLiteral("0");
    return resume;
}


void BaseConnection::Close()
{
    retry_->stop();
    startWaiting_ = false;
    if (!open_)
        return;
    open_ = false;
    linkUp_ = false;
    baseOffline_ = false;
    if (type_ == Usb && sim_) {
        sim_->apply(SdkCommand{SdkOp::Close, SdkTarget::Connection, {}, {}});
        sim_->setSink(nullptr);
    }
    if (tcp_) {
        if (tcp_->isReady())
            tcp_->send(SdkCommand{SdkOp::Close, SdkTarget::Connection, {}, {}});
        dropTcp();
    }
    // Events the base raised before the close no longer have a listener.
    queue_.clear();
    head_ = 0;
}

TcpBaseClient* BaseConnection::takeTcp()
{
    TcpBaseClient* old = tcp_;
    tcp_ = nullptr;
    if (old) {
        old->onEvent = nullptr;
        old->onReady = nullptr;
        old->onFailed = nullptr;
    }
    return old;
}

void BaseConnection::dropTcp()
{
    TcpBaseClient* old = takeTcp();
    if (!old)
        return;
    old->close();
    closing_.append(old);
    old->whenClosed([this, old] {
        closing_.removeAll(old);
        old->deleteLater();
        if (startWaiting_ && closing_.isEmpty())
            QMetaObject::invokeMethod(this, &BaseConnection::startTcp, Qt::QueuedConnection);
    });
}

QString BaseConnection::send(const SdkCommand& cmd)
{
    if (!open_)
        return QStringLiteral("基站未连接");
    // Only a scan the base was sent is run again on a reopened link or a base
    // back on line: a start refused here has failed for the caller too.
    QString failure;
    if (type_ == Usb)
        failure = sim_ ? sim_->apply(cmd) : QStringLiteral("基站未连接");
    else
        failure = tcp_ ? tcp_->send(cmd) : QStringLiteral("基站未连接");
    if (failure.isEmpty() || cmd.op == SdkOp::StopScan)
        noteScan(cmd);
    return failure;
}

void BaseConnection::noteScan(const SdkCommand& cmd)
{
    if (cmd.op == SdkOp::StartScan) {
        scan_ = cmd;
    } else if (cmd.op == SdkOp::StopScan && scan_) {
        if (SameScan(scan_->target, cmd.target))
            scan_.reset();
    }
}

void BaseConnection::TakeReceived()
{
    if (!open_)
        return;
    if (type_ == Usb) {
        if (head_ < queue_.size())
            flush();
    } else if (tcp_) {
        tcp_->takeReceived();
    }
}

std::vector<SdkEvent> BaseConnection::TakeUndelivered()
{
    const size_t handed = std::min(head_, queue_.size());
    std::vector<SdkEvent> left(std::make_move_iterator(queue_.begin() + std::ptrdiff_t(handed)),
                               std::make_move_iterator(queue_.end()));
    // A flush under way (a receiver's loop) finds nothing more to hand on.
    queue_.resize(handed);
    if (tcp_) {
        std::vector<SdkEvent> more = tcp_->takeUndelivered();
        left.insert(left.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return left;
}

void BaseConnection::attach(SdkObject* obj)
{
    SdkObject*& slot = objects_[size_t(obj->target())];
    if (slot && slot != obj)
        slot->conn_ = nullptr;
    slot = obj;
}

void BaseConnection::detach(SdkObject* obj)
{
    SdkObject*& slot = objects_[size_t(obj->target())];
    if (slot == obj)
        slot = nullptr;
}

void BaseConnection::deliver(const SdkEvent& ev)
{
    // The simulated base raises events inside our own calls; they are handed
    // on from the event loop, as a device's events would be.
    queue_.push_back(ev);
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(this, &BaseConnection::flush, Qt::QueuedConnection);
    }
}

void BaseConnection::flush()
{
    flushPosted_ = false;
    // Index-based so that a receiver that runs the event loop keeps the order.
    while (head_ < queue_.size()) {
        const SdkEvent ev = std::move(queue_[head_++]);
        dispatch(ev);
    }
    queue_.clear();
    head_ = 0;
}

void BaseConnection::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::BaseOnLine) {
        // A base off line has dropped the scan it ran: back on line, it runs it again.
        const bool online = ev.n[0] == 1;
        const bool back = online && baseOffline_;
        baseOffline_ = !online;
        if (back && scan_)
            send(resumeCommand());
        emit BaseOnLine(ev.keyId, ev.n[0]);
        return;
    }
    if (ev.target < SdkTarget::Count)
        if (SdkObject* o = objects_[size_t(ev.target)])
            o->dispatch(ev);
}

void BaseConnection::onTcpEvent(const SdkEvent& ev)
{
    dispatch(ev);
}

void BaseConnection::onTcpReady()
{
    linkUp_ = true;
    attempt_ = 0;
    offlineSent_ = false;
}

void BaseConnection::onTcpFailed(const QString& message)
{
    linkUp_ = false;
    // Nothing is known of the base until the link is back.
    baseOffline_ = false;
    // The failed client is dead already; nothing of it waits to close.
    if (TcpBaseClient* old = takeTcp())
        old->deleteLater();
    const bool reportOffline = open_ && !offlineSent_;
    offlineSent_ = offlineSent_ || reportOffline;
    if (reportOffline)
        emit BaseOnLine(baseId_, 0);
    // A receiver may have closed or reopened the link meanwhile.
    if (open_ && !tcp_ && !retry_->isActive())
        retry_->start(ReconnectDelayMs(attempt_++));
    // Told last: a receiver may hold a box open over it, and the retry must
    // already be on its way while it does.
    emit LinkError(message);
}

} // namespace vt
