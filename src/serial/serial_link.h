// The serial line from the sign: receive only, 9600 baud, no parity, 8 data
// bits, 1 stop bit, no handshaking. Port 1 or 2, as the operator picks it.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class QSerialPort;

namespace vimbel {

// Which device the operator's port 1 and port 2 are.
class PortMap {
  public:
    // COM1 and COM2 on Windows, /dev/ttyS0 and /dev/ttyS1 elsewhere.
    static PortMap platformDefault();

    void setDevice(int portNumber, const QString& device) { devices_[portNumber] = device; }
    // Empty when the port number has no device.
    QString device(int portNumber) const { return devices_.value(portNumber); }

  private:
    QMap<int, QString> devices_;
};

// What opening a port came to; error says why it failed.
struct PortOpen {
    bool ok = false;
    QString error;
};

// The port as the download sees it. dataArrived is emitted on the UI thread
// whenever characters have come in; linkLost once when the line failed or the
// sign's end closed, after the port has been closed (what had come in before
// has been offered through dataArrived first).
class SerialLink : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Closes the port if it is open, sets the line up, empties what is
    // waiting and opens portNumber for reading.
    virtual PortOpen open(int portNumber) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The port number last asked for (1 before any open).
    virtual int portNumber() const = 0;
    virtual qint64 bytesWaiting() const = 0;
    // Everything waiting now; empty when nothing is.
    virtual QByteArray readAll() = 0;

  signals:
    void dataArrived();
    void linkLost();
};

// The real line over QSerialPort.
class SerialPortLink : public SerialLink {
    Q_OBJECT
  public:
    explicit SerialPortLink(PortMap ports = PortMap::platformDefault(), QObject* parent = nullptr);
    ~SerialPortLink() override;

    PortOpen open(int portNumber) override;
    void close() override;
    bool isOpen() const override;
    int portNumber() const override { return portNumber_; }
    qint64 bytesWaiting() const override;
    QByteArray readAll() override;

  private:
    void failed();

    PortMap ports_;
    int portNumber_ = 1;
    QSerialPort* port_;  // owned as a child
};

}  // namespace vimbel
