// The serial line from the sign: receive only, 9600 baud, no parity, 8 data
// bits, 1 stop bit, no handshaking. Port 1 or 2, as the operator picks it,
// or any serial device by its name (a USB serial adapter on a laptop).
#pragma once

#include <QByteArray>
#include <QList>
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

// What opening a port came to; error names the device and says why it
// failed ("/dev/ttyUSB0: Permission denied").
struct PortOpen {
    bool ok = false;
    QString error;
};

// A serial port the machine has, as the system describes it.
struct SerialPortEntry {
    QString device;  // what opens it: "/dev/ttyUSB0", "COM5"
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// Every serial port the system lists (pseudo-terminals are not among them).
QList<SerialPortEntry> availableSerialPorts();

// "/dev/ttyUSB0  FT232R USB UART (FTDI, serial A10KX3F2)": the device and
// whatever of the rest the system knows.
QString portEntryText(const SerialPortEntry& entry);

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
    // The same on a device named directly; the port number is then 0.
    virtual PortOpen openDevice(const QString& device) = 0;
    // Opens again what was last asked for, by number or by device.
    PortOpen reopen() { return portNumber() > 0 ? open(portNumber()) : openDevice(device()); }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The port number last asked for (1 before any open), 0 when a device
    // was named directly.
    virtual int portNumber() const = 0;
    // The device last asked for by name (empty when by number).
    virtual QString device() const = 0;
    // The port as the port line names it: "#1", or the device.
    QString portName() const {
        return portNumber() > 0 ? QStringLiteral("#") + QString::number(portNumber()) : device();
    }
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
    PortOpen openDevice(const QString& device) override;
    void close() override;
    bool isOpen() const override;
    int portNumber() const override { return portNumber_; }
    QString device() const override { return device_; }
    qint64 bytesWaiting() const override;
    QByteArray readAll() override;

  private:
    void failed();
    PortOpen openLine(const QString& device);

    PortMap ports_;
    int portNumber_ = 1;
    QString device_;
    QSerialPort* port_;  // owned as a child
};

}  // namespace vimbel
