// Runs the table of flow scenarios (scenarios.json, described in README.md beside it) against the native
// recording controller, over scripted services and a presenter that write down every call as one line.
// The web page's WebAssembly build runs the same table (flow-scenarios.test.mjs).
#include "app/SteppedRenderTimer.h"
#include "app/helpers/HomeViewHelper.h"
#include "engine/musicprocessor/DecodedSound.h"
#include "platform/clock/IMillisecondClock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace app;

namespace {

// Nothing is escaped, so a quote inside the text reaches the log line as it is.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// One object stands in for the presenter, every service and the clock, so all the controller's
// calls land in one list in the order they were made. The services never answer by themselves:
// each notes its work id in `last` and returns, and the answer comes later, when `run` calls the
// controller.
class Rig final : public IHomePresenter,
                  public IMp3Converter,
                  public IConnectionCheck,
                  public IRecordingFolder,
                  public IFileTransfer,
                  public platform::IMillisecondClock {
public:
    Rig() : sound(sineFrames(4410)) {
        DeviceServices device;
        device.clock = this;
        device.documents = this;
        device.encoder = this;
        device.reachability = this;
        device.upload = this;
        // The timer is handed over to the caller, and the rig keeps a plain pointer to the newest
        // one so that a step can drive the render by hand.
        device.makeRenderTimer = [this] {
            auto timer = std::make_unique<SteppedRenderTimer>();
            renderTimer = timer.get();
            return timer;
        };
        // Names under .invalid never resolve, and `check` and `send` here only log the address
        // they are given.
        device.serverUrl = "http://share.invalid:8377";
        // The controller gets a reference to a rig still under construction. This stands in the
        // constructor's body, where every member already exists, so a call made back at once finds
        // `lines` and `last` ready.
        controller = std::make_unique<HomeViewHelper>(*this, device);
        controller->sounds = {{0, &sound}};
    }

    // The controller cancels what is under way as it goes: before the log it writes into.
    ~Rig() override { controller.reset(); }

    // Stereo frames with the same value left and right. 4410 frames give 8820 floats: a tenth of a
    // second at 44100, exactly 44 periods of 440 Hz.
    static std::vector<float> sineFrames(std::size_t frames) {
        std::vector<float> interleaved;
        for (std::size_t i = 0; i < frames; ++i) {
            const auto v = float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100));
            interleaved.insert(interleaved.end(), {v, v});
        }
        return interleaved;
    }

    void log(std::string line) { lines.push_back(std::move(line)); }

    // The presenter.
    void recorderChanged(bool on, int count) override {
        log(std::string("recorder ") + (on ? "on " : "off ") + std::to_string(count));
    }
    void openSaveDialog() override { log("dialog open"); }
    void closeSaveDialog() override { log("dialog close"); }
    // Just the size is logged, and a null buffer reads as 0, the same as an empty one.
    void playPreview(SharedBytes wav) override { log("preview " + std::to_string(wav ? wav->size() : 0)); }
    void previewUnavailable() override { log("preview unavailable"); }
    void showProgress(WorkId id, const std::string& action, bool modal, bool cancellable) override {
        log("progress " + std::to_string(id) + " show " + quoted(action) + (modal ? " modal" : " modeless") +
            (cancellable ? " cancellable" : ""));
    }
    void updateProgress(WorkId id, const std::string& action, int percent) override {
        log("progress " + std::to_string(id) + " " + quoted(action) + " " + std::to_string(percent));
    }
    void removeProgress(WorkId id) override { log("progress " + std::to_string(id) + " remove"); }
    void showAlert(const std::string& message, const std::string& link) override {
        log("alert " + quoted(message) + (link.empty() ? "" : " link " + link));
    }
    // The attempt is logged whether or not it succeeds; the result is whatever the last "browser"
    // step set, true at the start.
    bool openSharePage(const std::string& url) override {
        log("share page " + url);
        return browserOpens;
    }

    // The services.
    void convert(WorkId work, SharedBytes wav, IServiceAnswers&) override {
        // A newer conversion replaces the older id, so later answers go to the newest one. The
        // answers object is ignored because `run` calls the controller directly.
        last["convert"] = work;
        log("convert " + std::to_string(work) + " " + std::to_string(wav ? wav->size() : 0));
    }
    // A cancel brings only an id, so the service's name is looked up in `last`, in alphabetical
    // order. An id that is no service's latest logs nothing. The entry stays, so a scenario can
    // still send an answer for work already cancelled.
    void cancel(WorkId work) override {
        for (const auto& [service, id] : last)
            if (id == work)
                log(service + " " + std::to_string(work) + " cancel");
    }
    void check(WorkId work, const std::string& url, IServiceAnswers&) override {
        last["check"] = work;
        log("check " + std::to_string(work) + " " + url);
    }
    std::string locationOf(const std::string& fileName) const override { return "/docs/" + fileName; }
    void find(WorkId work, const std::string& fileName, IServiceAnswers&) override {
        last["find"] = work;
        log("find " + std::to_string(work) + " " + fileName);
    }
    void write(WorkId work, const std::string& fileName, SharedBytes bytes, IServiceAnswers&) override {
        last["write"] = work;
        log("write " + std::to_string(work) + " " + fileName + " " +
            std::to_string(bytes ? bytes->size() : 0));
    }
    void send(WorkId work, const std::string& url, const Fields& fields, const std::string& fileField,
              const std::string& location, const std::string& uploadFileName, IServiceAnswers&) override {
        last["send"] = work;
        std::string line = "send " + std::to_string(work) + " " + url;
        for (const auto& [key, value] : fields)
            line += " " + key + "=" + value;
        log(line + " " + fileField + " " + location + " " + uploadFileName);
    }
    // Time stands still until a "clock" step sets it, which keeps the recorded offsets the same on
    // every run.
    double nowMs() const override { return now; }

    // The controller holds a plain pointer to this sound, so it has to outlive the controller.
    engine::DecodedSound sound;
    std::unique_ptr<HomeViewHelper> controller;
    SteppedRenderTimer* renderTimer = nullptr;
    std::map<std::string, WorkId> last;
    std::vector<std::string> lines;
    bool browserOpens = true;
    double now = 0;
};

// A value that is missing or not a string gives an empty string.
std::string str(const QJsonValue& value) {
    return value.toString().toStdString();
}

// Plays one scenario on a fresh rig, so nothing carries over from the one before. Each step is an
// array: its kind first, then its arguments. A failed ASSERT or an unknown kind leaves this
// function only, and the table goes on with the next scenario.
void run(const QJsonArray& steps) {
    Rig rig;
    HomeViewHelper& c = *rig.controller;
    int index = 0;
    for (const QJsonValue& stepValue : steps) {
        // Being const, the array gives an undefined value when read past its end, so an argument
        // left out counts as false, 0 or an empty string.
        const QJsonArray step = stepValue.toArray();
        const std::string kind = str(step[0]);
        SCOPED_TRACE("step " + std::to_string(index++) + ": " +
                     QJsonDocument(step).toJson(QJsonDocument::Compact).toStdString());
        // The id the service was last called with. A service not called yet gives a zero id, since
        // the map adds a missing entry.
        const auto work = [&](const char* service) { return rig.last[service]; };
        if (kind == "record")
            c.recordButtonClickHandler();
        else if (kind == "note")
            c.itemCallback(std::uint32_t(step[1].toInt()), step[2].toDouble(), step[3].toDouble());
        else if (kind == "clock")
            rig.now = step[1].toDouble();
        else if (kind == "play")
            c.renderRequest();
        else if (kind == "save")
            c.saveRequest(str(step[1]), str(step[2]), step[3].toBool());
        else if (kind == "close")
            c.closeSaveRecordingView();
        else if (kind == "shareFile")
            c.shareFile(str(step[1]), str(step[2]));
        else if (kind == "cancelProgress")
            c.cancelProgress(WorkId(step[1].toInt()));
        else if (kind == "sequence") {
            // Puts the recorded notes into the same log, for the next "expect" to compare. A note
            // at 100 ms of sample 0 with volume 1 reads " 100,0,1"; %g keeps six significant
            // digits.
            std::string line = "sequence";
            char note[64];
            for (const NoteRecord& n : c.sequence) {
                std::snprintf(note, sizeof note, " %g,%u,%g", n.offsetMs, n.sampleIndex, n.volume);
                line += note;
            }
            rig.log(line);
        } else if (kind == "browser")
            rig.browserOpens = step[1].toBool();
        else if (kind == "renderAll") {
            // The timer pointer is null until the controller has asked for a timer. The whole
            // render then runs within this one step, with no event loop.
            ASSERT_NE(rig.renderTimer, nullptr) << "nothing renders";
            rig.renderTimer->runUntilStopped();
        } else if (kind == "checkAnswered")
            c.checkAnswered(work("check"), step[1].toBool(), str(step[2]));
        else if (kind == "conversionProgress")
            c.conversionProgress(work("convert"), step[1].toDouble());
        else if (kind == "converted") {
            // The characters of the text serve as the converted bytes: "abc" makes three bytes,
            // and writing them would log a size of 3.
            const std::string text = str(step[1]);
            c.conversionCompleted(work("convert"), std::make_shared<const Bytes>(text.begin(), text.end()));
        } else if (kind == "conversionFailed")
            c.conversionFailed(work("convert"), str(step[1]));
        else if (kind == "written")
            c.fileWritten(work("write"), str(step[1]));
        else if (kind == "found")
            c.fileFound(work("find"), step[1].toBool());
        else if (kind == "uploadOpened")
            c.uploadOpened(work("send"));
        else if (kind == "uploadProgress")
            c.uploadProgress(work("send"), step[1].toDouble(), step[2].toDouble());
        else if (kind == "uploadCompleted")
            c.uploadCompleted(work("send"));
        else if (kind == "uploadAnswered")
            c.uploadAnswered(work("send"), str(step[1]));
        else if (kind == "uploadFailed")
            c.uploadFailed(work("send"), step[1].toInt(), str(step[2]));
        else if (kind == "expect") {
            std::vector<std::string> expected;
            for (const QJsonValue& line : step[1].toArray())
                expected.push_back(str(line));
            // Prints the actual lines before they are compared, each as a one-item JSON array, so
            // quotes and backslashes appear escaped as in the table.
            if (qEnvironmentVariableIsSet("FLOW_SCENARIOS_PRINT")) {
                for (const std::string& line : rig.lines)
                    std::printf("    %s\n", QJsonDocument(QJsonArray{QString::fromStdString(line)})
                                                .toJson(QJsonDocument::Compact)
                                                .constData());
                std::printf("  --\n");
            }
            // The whole list has to match, so an extra call or a changed order fails too. Clearing
            // it afterwards makes each "expect" cover just the lines since the one before, even
            // after a mismatch.
            EXPECT_EQ(rig.lines, expected);
            rig.lines.clear();
        } else
            FAIL() << "unknown step " << kind;
    }
}

// A note that cannot be decoded while the render runs (a damaged recording): only the native build's notes
// are decoded as they play, so this case is not in the shared table.
class UndecodableSound final : public engine::IPlatformSound {
public:
    // The message thrown here is the one the alert has to show.
    std::size_t decodeFrames(std::size_t, std::vector<float>&) override {
        throw std::runtime_error("the note could not be decoded");
    }
};

TEST(FlowScenarios, ARenderThatFailsInABlockEndsItsJobWithOneAlertAndKeepsTheDialog) {
    Rig rig;
    UndecodableSound broken;
    HomeViewHelper& c = *rig.controller;
    // Takes the place of the rig's sine at index 0, the sample the recorded note plays.
    c.sounds = {{0, &broken}};
    c.recordButtonClickHandler();
    c.itemCallback(0, 1.0, 100);
    c.recordButtonClickHandler();
    c.saveRequest("Broken", "mp3", false);
    // Drops the lines of recording and saving, so that the comparison below holds just what the
    // failing render causes.
    rig.lines.clear();
    ASSERT_NE(rig.renderTimer, nullptr);
    rig.renderTimer->runUntilStopped();
    EXPECT_EQ(rig.lines, (std::vector<std::string>{"preview unavailable",
                                                   "alert \"Error: the note could not be decoded\"",
                                                   "progress 1 remove"}));
    EXPECT_TRUE(c.jobs().empty());
    EXPECT_TRUE(c.hasSaveDialog()) << "the recording is kept";
    // Reads the timer after the failure, so the controller must still own it then, stopped but not
    // destroyed.
    EXPECT_FALSE(rig.renderTimer->isActive());
}

TEST(FlowScenarios, EveryScenarioOfTheTable) {
    QFile file(QStringLiteral(FLOW_SCENARIOS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << FLOW_SCENARIOS;
    QJsonParseError error{};
    const QJsonDocument table = QJsonDocument::fromJson(file.readAll(), &error);
    // A failed parse gives an empty document; checking the error first reports the reason instead
    // of a missing list.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray scenarios = table.object().value(QStringLiteral("scenarios")).toArray();
    // A missing or misspelt key also gives an empty array, and the loop would then pass without
    // running anything.
    ASSERT_FALSE(scenarios.isEmpty());
    for (const QJsonValue& scenario : scenarios) {
        // Together with the trace set in `run`, a failure names both the scenario and the step,
        // counted from 0.
        SCOPED_TRACE(str(scenario[QStringLiteral("name")]));
        run(scenario[QStringLiteral("steps")].toArray());
    }
}

} // namespace
