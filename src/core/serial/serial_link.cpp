#include "serial/serial_link.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace vimbel {

QList<SerialPortEntry> availableSerialPorts() {
    QList<SerialPortEntry> entries;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        entries.append(
            {port.systemLocation(), port.description(), port.manufacturer(), port.serialNumber()});
    }
    return entries;
}

QString portEntryText(const SerialPortEntry& entry) {
    QStringList about;
    if (!entry.manufacturer.isEmpty()) {
        about << entry.manufacturer;
    }
    if (!entry.serialNumber.isEmpty()) {
        about << QStringLiteral("serial ") + entry.serialNumber;
    }
    QString text = entry.device;
    if (!entry.description.isEmpty()) {
        text += QStringLiteral("  ") + entry.description;
    }
    if (!about.isEmpty()) {
        text += QStringLiteral(" (") + about.join(QStringLiteral(", ")) + u')';
    }
    return text;
}

PortMap PortMap::platformDefault() {
    PortMap map;
#ifdef Q_OS_WIN
    map.setDevice(1, QStringLiteral("COM1"));
    map.setDevice(2, QStringLiteral("COM2"));
#else
    map.setDevice(1, QStringLiteral("/dev/ttyS0"));
    map.setDevice(2, QStringLiteral("/dev/ttyS1"));
#endif
    return map;
}

SerialPortLink::SerialPortLink(PortMap ports, QObject* parent)
    : SerialLink(parent), ports_(std::move(ports)), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &SerialLink::dataArrived);
    // When the sign's end of the line closes (a pseudo-terminal's other end,
    // an adapter unplugged, a cable that hangs the line up) every read comes
    // back empty or failed and the port keeps reporting it as fast as it can:
    // the line is of no more use, so it is closed at once and the download
    // told, keeping what came in.
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) &&
            port_->isOpen()) {
            failed();
        }
    });
}

void SerialPortLink::failed() {
    // Characters read in before the failure still wait in the port's buffer.
    if (port_->bytesAvailable() > 0) {
        emit dataArrived();
    }
    close();
    emit linkLost();
}

SerialPortLink::~SerialPortLink() = default;

PortOpen SerialPortLink::open(int portNumber) {
    portNumber_ = portNumber;
    device_.clear();
    close();
    const QString device = ports_.device(portNumber);
    if (device.isEmpty()) {
        return {false, QStringLiteral("There is no serial port #%1.").arg(portNumber)};
    }
    return openLine(device);
}

PortOpen SerialPortLink::openDevice(const QString& device) {
    portNumber_ = 0;
    device_ = device;
    close();
    if (device.trimmed().isEmpty()) {
        return {false, QStringLiteral("No serial device was named.")};
    }
    return openLine(device);
}

PortOpen SerialPortLink::openLine(const QString& device) {
    port_->setPortName(device);
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setParity(QSerialPort::NoParity);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadOnly)) {
        return {false, device + QStringLiteral(": ") + port_->errorString()};
    }
    // The line may hold characters from before the operator was ready.
    port_->clear(QSerialPort::Input);
    return {true, QString()};
}

void SerialPortLink::close() {
    if (port_->isOpen()) {
        port_->close();
    }
}

bool SerialPortLink::isOpen() const {
    return port_->isOpen();
}

qint64 SerialPortLink::bytesWaiting() const {
    return port_->isOpen() ? port_->bytesAvailable() : 0;
}

QByteArray SerialPortLink::readAll() {
    return port_->isOpen() ? port_->readAll() : QByteArray();
}

}  // namespace vimbel
