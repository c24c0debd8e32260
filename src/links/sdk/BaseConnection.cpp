#include "links/sdk/BaseConnection.h"

#include "links/net/TcpBaseClient.h"
#include "links/sdk/SdkObjects.h"
#include "links/sdk/SimBaseStation.h"

#include <QHostAddress>

namespace vt
{

namespace
{
// Keypads behind the in-process base when nobody supplied one.
constexpr int kDefaultSimKeypads = 100;
} // namespace

BaseConnection::BaseConnection(QObject* parent) : QObject(parent) {}

BaseConnection::~BaseConnection()
{
    Close();
    for (SdkObject* o : objects_)
        if (o)
            o->conn_ = nullptr;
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
    tcp_ = new TcpBaseClient(host, port_, secret_, this);
    tcp_->onEvent = [this](const SdkEvent& ev) { onTcpEvent(ev); };
    tcp_->onFailed = [this](const QString& message) { onTcpFailed(message); };
    open_ = true;
    tcp_->start();
    // Waits in the client until the base has proved itself.
    return tcp_->send(open);
}

void BaseConnection::Close()
{
    if (!open_)
        return;
    open_ = false;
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

void BaseConnection::dropTcp()
{
    if (!tcp_)
        return;
    tcp_->onEvent = nullptr;
    tcp_->onFailed = nullptr;
    tcp_->close();
    tcp_->deleteLater();
    tcp_ = nullptr;
}

QString BaseConnection::send(const SdkCommand& cmd)
{
    if (!open_)
        return QStringLiteral("基站未连接");
    if (type_ == Usb)
        return sim_ ? sim_->apply(cmd) : QStringLiteral("基站未连接");
    return tcp_ ? tcp_->send(cmd) : QStringLiteral("基站未连接");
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

void BaseConnection::onTcpFailed(const QString& message)
{
    const bool wasOpen = open_;
    open_ = false;
    dropTcp();
    emit LinkError(message);
    if (wasOpen)
        emit BaseOnLine(baseId_, 0);
}

} // namespace vt
