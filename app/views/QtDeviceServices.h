#pragma once

#include "app/shell/Services.h"
#include "app/util/DeviceServices.h"

#include <QObject>

#include <map>
#include <memory>

namespace platform {
class IMp3Encoder;
class IReachabilityCheck;
class IUpload;
} // namespace platform

namespace app {

/// The recording controller's services over the app's Qt platform adapters: each request makes one
/// adapter from the app's Services, connects its signals to the controller's answers and lets it go (later,
/// from the event loop: it may be the sender of the signal that ended it) once it has answered or is
/// cancelled.
class QtDeviceServices final : public QObject,
                               public IMp3Converter,
                               public IConnectionCheck,
                               public IRecordingFolder,
                               public IFileTransfer {
    Q_OBJECT
public:
    /// `services` is copied, the adapters it points to borrowed.
    explicit QtDeviceServices(Services services, QObject* parent = nullptr);
    ~QtDeviceServices() override;

    /// The controller's view of these services, with `clock` and the render timer from the app's Services.
    DeviceServices deviceServices();

    void convert(WorkId work, SharedBytes wav, IServiceAnswers& answers) override;
    void cancel(WorkId work) override;

    void check(WorkId work, const std::string& url, IServiceAnswers& answers) override;

    std::string locationOf(const std::string& fileName) const override;
    void find(WorkId work, const std::string& fileName, IServiceAnswers& answers) override;
    void write(WorkId work, const std::string& fileName, SharedBytes bytes,
               IServiceAnswers& answers) override;

    void send(WorkId work, const std::string& url, const Fields& fields, const std::string& fileField,
              const std::string& location, const std::string& uploadFileName,
              IServiceAnswers& answers) override;

private:
    struct Conversion {
        SharedBytes wav;
        std::unique_ptr<platform::IMp3Encoder> encoder;
    };
    struct Transfer {
        std::unique_ptr<platform::IUpload> upload;
        int refusedStatus = 0;
        QString refusal;
        bool completed = false;
        bool answered = false;
    };
    void dropConversion(WorkId work);
    void dropCheck(WorkId work);
    void dropTransfer(WorkId work);

    Services _services;
    std::map<WorkId, Conversion> _conversions;
    std::map<WorkId, std::unique_ptr<platform::IReachabilityCheck>> _checks;
    std::map<WorkId, Transfer> _transfers;
};

} // namespace app
