// The module's one binding file (embind): what the web page takes from the app's C++.
//
// NoteRendererBinding is the offline note renderer, the app's TackGraph over sounds handed in as decoded
// float frames, stepped one block per call. Heap addresses cross the binding as integers; NoteRenderer.mjs
// is the typed front that allocates and fills them. Failures come back as message texts, never as a C++
// exception crossing into JavaScript.
//
// HomeViewHelperBinding is the home screen's controller (app::HomeViewHelper, the same as the Qt app's)
// over a JavaScript object, the page: the page draws what the controller's presenter calls ask and does
// the device's work (the encoder, the library, the upload, the connection check, the render timer's
// ticks), and hands every answer back through the binding. HomeViewController.mjs is its typed front.
// The words, the upload's protocol, the file-name rules and the volume zones go to the page from here too,
// so it holds no copy of them.
#include "app/IRenderTimer.h"
#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"
#include "app/helpers/HomeViewHelper.h"
#include "app/helpers/IHomePresenter.h"
#include "app/util/AppTexts.h"
#include "app/util/DeviceServices.h"
#include "app/util/FileNameRules.h"
#include "app/util/LibraryTexts.h"
#include "app/util/MidiMapping.h"
#include "app/util/UploadProtocol.h"
#include "app/util/VolumeZones.h"
#include "engine/musicprocessor/DecodedSound.h"
#include "platform/clock/IMillisecondClock.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The `frameCount` frames of the left and right channels at the heap addresses `left` and `right`,
/// interleaved into `sound` for catalogue entry `index`; an empty text, or why they cannot be one.
std::string soundFrom(int index, std::uintptr_t left, std::uintptr_t right, int frameCount,
                      std::unique_ptr<engine::DecodedSound>& sound) {
    if (index < 0)
        return "a sound index must be 0 or more, not " + std::to_string(index);
    if (frameCount < 0)
        return "a sound cannot have a negative length";
    const auto* l = reinterpret_cast<const float*>(left);
    const auto* r = reinterpret_cast<const float*>(right);
    std::vector<float> interleaved(2 * std::size_t(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        interleaved[2 * std::size_t(i)] = l[i];
        interleaved[2 * std::size_t(i) + 1] = r[i];
    }
    sound = std::make_unique<engine::DecodedSound>(std::move(interleaved));
    return {};
}

class NoteRendererBinding {
public:
    /// Copies `frameCount` frames of the left and right channels at the heap addresses `left` and `right`
    /// as the sound under `index`. Refused once the first render has started: the synthesizer is made from
    /// the sounds then.
    std::string addSound(int index, std::uintptr_t left, std::uintptr_t right, int frameCount) {
        if (_graph)
            return "sounds cannot be added once the first render has started";
        std::unique_ptr<engine::DecodedSound> sound;
        if (std::string why = soundFrom(index, left, right, frameCount, sound); !why.empty())
            return why;
        _sounds[index] = std::move(sound);
        return {};
    }

    /// Starts rendering the `count` notes stored at `notes` as triples of doubles (offsetMs, sampleIndex,
    /// volume); a render still running is abandoned. Nothing changes when the notes are refused.
    std::string start(std::uintptr_t notes, int count) {
        const auto* values = reinterpret_cast<const double*>(notes);
        app::NoteSequence performance;
        performance.reserve(std::size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) {
            const double offsetMs = values[3 * i], index = values[3 * i + 1], volume = values[3 * i + 2];
            const std::string which = "note " + std::to_string(i + 1) + ": ";
            if (!std::isfinite(offsetMs) || offsetMs < 0)
                return which + "its offset must be a number of milliseconds of 0 or more";
            if (!(index >= 0 && index <= 4294967295.0) || index != std::floor(index))
                return which + "its sample index must be a whole number of 0 or more";
            if (!std::isfinite(volume))
                return which + "its volume must be a number";
            performance.push_back({offsetMs, std::uint32_t(index), volume});
        }
        try {
            if (!_graph)
                makeGraph();
            _graph->renderToWaveFile(performance);
        } catch (const std::exception& e) {
            return e.what();
        }
        _done = 0;
        _total = app::TackGraph::endFrameOf(performance);
        _error.clear();
        return {};
    }

    /// Renders the next block, or finishes the render: 1 when it did, 0 when no render is running, -1 when
    /// the render failed (error() tells why; the render is over).
    int tick() {
        if (!_timer)
            return 0;
        try {
            return _timer->tick() ? 1 : 0;
        } catch (const std::exception& e) {
            _timer->stop();
            _error = e.what();
            return -1;
        }
    }

    double done() const { return _done; }
    double total() const { return _total; }
    const std::string& error() const { return _error; }
    bool rendering() const { return _graph && _graph->isRendering(); }

    /// Where the finished file of the last completed render lies in the heap, and its size; 0 and 0 before
    /// the first render completes and while a render runs.
    std::uintptr_t waveAddress() const {
        const auto* wave = _graph ? _graph->getWaveFile() : nullptr;
        return wave ? std::uintptr_t(wave->data()) : 0;
    }
    int waveSize() const {
        const auto* wave = _graph ? _graph->getWaveFile() : nullptr;
        return wave ? int(wave->size()) : 0;
    }

private:
    void makeGraph() {
        engine::SoundList list;
        for (const auto& [index, sound] : _sounds)
            list.emplace_back(index, sound.get());
        auto timer = std::make_unique<app::SteppedRenderTimer>();
        app::SteppedRenderTimer* ticks = timer.get();
        _graph = std::make_unique<app::TackGraph>(list, std::move(timer));
        _timer = ticks;
        _graph->addProgressListener([this](double done, double total) {
            _done = done;
            _total = total;
        });
    }

    // Declared before the graph, so the synthesizer's sounds outlive it.
    std::map<std::int32_t, std::unique_ptr<engine::DecodedSound>> _sounds;
    std::unique_ptr<app::TackGraph> _graph;
    app::SteppedRenderTimer* _timer = nullptr; // owned by the graph
    double _done = 0;
    double _total = 0;
    std::string _error;
};

// ---- The controller ------------------------------------------------------------------------------------

using emscripten::val;

app::WorkId workOf(double work) {
    return work >= 1 && work <= 9007199254740992.0 ? app::WorkId(work) : 0;
}

/// A copy of `bytes` in JavaScript's own memory (a Uint8Array): the page may keep it for as long as it
/// likes, however the module's heap grows or frees.
val copyOut(const app::Bytes* bytes) {
    if (bytes == nullptr)
        return val::null();
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes->size(), bytes->data()));
}

/// A copy of a Uint8Array (or ArrayBuffer) of the page in the module.
app::SharedBytes copyIn(const val& bytes) {
    const bool isView = val::global("ArrayBuffer").call<bool>("isView", bytes);
    const val view = isView ? bytes : val::global("Uint8Array").new_(bytes);
    auto copy = std::make_shared<app::Bytes>(view["length"].as<std::size_t>());
    if (!copy->empty())
        val(emscripten::typed_memory_view(copy->size(), copy->data())).call<void>("set", view);
    return copy;
}

/// The page's render timer: the page ticks it (renderTick) as often as it lets the render run.
class PageRenderTimer final : public app::IRenderTimer {
public:
    explicit PageRenderTimer(val page) : _page(std::move(page)) {}
    void setTickHandler(std::function<void()> handler) override { _handler = std::move(handler); }
    void start(std::chrono::milliseconds period) override {
        _active = true;
        _page.call<void>("startRenderTimer", double(period.count()));
    }
    void stop() override {
        if (!_active)
            return;
        _active = false;
        _page.call<void>("stopRenderTimer");
    }
    bool isActive() const override { return _active; }

    bool tick() {
        if (!_active || !_handler)
            return false;
        _handler();
        return _active;
    }

private:
    val _page;
    std::function<void()> _handler;
    bool _active = false;
};

/// The screen and the device's services of the controller, each call passed to the page object's method
/// of the same name. The page answers through HomeViewHelperBinding.
class PageAdapter final : public app::IHomePresenter,
                          public app::IRecordingFolder,
                          public platform::IMillisecondClock {
public:
    explicit PageAdapter(val page) : _page(std::move(page)) {}
    const val& page() const { return _page; }

    void recorderChanged(bool isRecording, int noteCount) override {
        _page.call<void>("recorderChanged", isRecording, noteCount);
    }
    void openSaveDialog() override { _page.call<void>("openSaveDialog"); }
    void closeSaveDialog() override { _page.call<void>("closeSaveDialog"); }
    void playPreview(app::SharedBytes wav) override { _page.call<void>("playPreview", copyOut(wav.get())); }
    void previewUnavailable() override { _page.call<void>("previewUnavailable"); }
    void showProgress(app::WorkId popup, const std::string& action, bool modal, bool cancellable) override {
        _page.call<void>("showProgress", double(popup), action, modal, cancellable);
    }
    void updateProgress(app::WorkId popup, const std::string& action, int percent) override {
        _page.call<void>("updateProgress", double(popup), action, percent);
    }
    void removeProgress(app::WorkId popup) override { _page.call<void>("removeProgress", double(popup)); }
    void showAlert(const std::string& message, const std::string& link) override {
        _page.call<void>("showAlert", message, link);
    }
    bool openSharePage(const std::string& url) override {
        return _page.call<val>("openSharePage", url).as<bool>();
    }

    void convert(app::WorkId work, const app::SharedBytes& wav) {
        _page.call<void>("convert", double(work), copyOut(wav.get()));
    }
    void check(app::WorkId work, const std::string& url) { _page.call<void>("check", double(work), url); }
    std::string locationOf(const std::string& fileName) const override {
        return _page.call<std::string>("locationOf", fileName);
    }
    void find(app::WorkId work, const std::string& fileName, app::IServiceAnswers&) override {
        _page.call<void>("find", double(work), fileName);
    }
    void write(app::WorkId work, const std::string& fileName, app::SharedBytes bytes,
               app::IServiceAnswers&) override {
        _page.call<void>("write", double(work), fileName, copyOut(bytes.get()));
    }
    void send(app::WorkId work, const std::string& url, const app::IFileTransfer::Fields& fields,
              const std::string& fileField, const std::string& location, const std::string& uploadFileName) {
        val list = val::array();
        for (const auto& [name, value] : fields) {
            val field = val::array();
            field.call<void>("push", name, value);
            list.call<void>("push", field);
        }
        _page.call<void>("send", double(work), url, list, fileField, location, uploadFileName);
    }
    double nowMs() const override { return _page.call<double>("nowMs"); }

private:
    val _page;
};

// The encoder, the connection check and the upload, each with a cancel of its own: a page method each.
struct PageConverter final : app::IMp3Converter {
    PageAdapter* adapter = nullptr;
    void convert(app::WorkId work, app::SharedBytes wav, app::IServiceAnswers&) override {
        adapter->convert(work, wav);
    }
    void cancel(app::WorkId work) override { adapter->page().call<void>("cancelConversion", double(work)); }
};
struct PageCheck final : app::IConnectionCheck {
    PageAdapter* adapter = nullptr;
    void check(app::WorkId work, const std::string& url, app::IServiceAnswers&) override {
        adapter->check(work, url);
    }
    void cancel(app::WorkId work) override { adapter->page().call<void>("cancelCheck", double(work)); }
};
struct PageTransfer final : app::IFileTransfer {
    PageAdapter* adapter = nullptr;
    void send(app::WorkId work, const std::string& url, const Fields& fields, const std::string& fileField,
              const std::string& location, const std::string& uploadFileName,
              app::IServiceAnswers&) override {
        adapter->send(work, url, fields, fileField, location, uploadFileName);
    }
    void cancel(app::WorkId work) override { adapter->page().call<void>("cancelUpload", double(work)); }
};

/// Runs `input` and gives an empty text, or the failure's text: no C++ exception crosses into the page.
template <typename F> std::string guarded(F&& input) {
    try {
        input();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class HomeViewHelperBinding {
public:
    /// The controller over `page` (see PageAdapter), sharing to the server at `serverUrl`.
    HomeViewHelperBinding(val page, std::string serverUrl) : _adapter(std::move(page)) {
        _converter.adapter = &_adapter;
        _check.adapter = &_adapter;
        _transfer.adapter = &_adapter;
        app::DeviceServices services;
        services.clock = &_adapter;
        services.documents = &_adapter;
        services.encoder = &_converter;
        services.reachability = &_check;
        services.upload = &_transfer;
        services.serverUrl = std::move(serverUrl);
        services.makeRenderTimer = [this] {
            auto timer = std::make_unique<PageRenderTimer>(_adapter.page());
            _timer = timer.get();
            return timer;
        };
        _helper = std::make_unique<app::HomeViewHelper>(_adapter, std::move(services));
    }

    /// As NoteRendererBinding::addSound; refused once the controller's first render has started.
    std::string addSound(int index, std::uintptr_t left, std::uintptr_t right, int frameCount) {
        if (_helper->renderer() != nullptr)
            return "sounds cannot be added once the first render has started";
        std::unique_ptr<engine::DecodedSound> made;
        if (std::string why = soundFrom(index, left, right, frameCount, made); !why.empty())
            return why;
        auto& sound = _sounds[index];
        const bool added = !sound;
        sound = std::move(made);
        if (added)
            _helper->sounds.emplace_back(index, sound.get());
        else
            for (auto& [i, s] : _helper->sounds)
                if (i == index)
                    s = sound.get();
        return {};
    }

    // What the user does; each gives the failure's text, empty when there was none.
    std::string record() {
        return guarded([&] { _helper->recordButtonClickHandler(); });
    }
    std::string note(double sampleIndex, double volume, double eventTimeMs) {
        if (!(sampleIndex >= 0 && sampleIndex <= 4294967295.0) || sampleIndex != std::floor(sampleIndex))
            return "a note's sample index must be a whole number of 0 or more";
        if (!std::isfinite(volume))
            return "a note's volume must be a number";
        return guarded([&] { _helper->itemCallback(std::uint32_t(sampleIndex), volume, eventTimeMs); });
    }
    std::string play() {
        return guarded([&] { _helper->renderRequest(); });
    }
    std::string save(const std::string& name, const std::string& format, bool share) {
        return guarded([&] { _helper->saveRequest(name, format, share); });
    }
    std::string close() {
        return guarded([&] { _helper->closeSaveRecordingView(); });
    }
    std::string shareFile(const std::string& name, const std::string& format) {
        return guarded([&] { _helper->shareFile(name, format); });
    }
    std::string cancelProgress(double popup) {
        return guarded([&] { _helper->cancelProgress(workOf(popup)); });
    }

    /// Delivers one tick of the render timer: true while the render goes on. A block that fails ends its
    /// job in the controller, with an alert; nothing is thrown from here.
    bool renderTick() { return _timer != nullptr && _timer->tick(); }

    // The services' answers.
    void checkAnswered(double work, bool reachable, const std::string& reason) {
        _helper->checkAnswered(workOf(work), reachable, reason);
    }
    void conversionProgress(double work, double percent) {
        _helper->conversionProgress(workOf(work), percent);
    }
    void conversionCompleted(double work, const val& mp3) {
        _helper->conversionCompleted(workOf(work), copyIn(mp3));
    }
    void conversionFailed(double work, const std::string& text) {
        _helper->conversionFailed(workOf(work), text);
    }
    void fileWritten(double work, const std::string& problem) { _helper->fileWritten(workOf(work), problem); }
    void fileFound(double work, bool exists) { _helper->fileFound(workOf(work), exists); }
    void uploadOpened(double work) { _helper->uploadOpened(workOf(work)); }
    void uploadProgress(double work, double sent, double total) {
        _helper->uploadProgress(workOf(work), sent, total);
    }
    void uploadCompleted(double work) { _helper->uploadCompleted(workOf(work)); }
    void uploadAnswered(double work, const std::string& answer) {
        _helper->uploadAnswered(workOf(work), answer);
    }
    void uploadFailed(double work, int status, const std::string& text) {
        _helper->uploadFailed(workOf(work), status, text);
    }

    // State, for the page and its tests.
    bool isRecording() const { return _helper->isRecording(); }
    bool hasSaveDialog() const { return _helper->hasSaveDialog(); }
    double firstTime() const { return _helper->firstTime; }
    /// The current or last recording: notes { offsetMs, sampleIndex, volume }.
    val sequence() const {
        val notes = val::array();
        for (const auto& note : _helper->sequence) {
            val entry = val::object();
            entry.set("offsetMs", note.offsetMs);
            entry.set("sampleIndex", double(note.sampleIndex));
            entry.set("volume", note.volume);
            notes.call<void>("push", entry);
        }
        return notes;
    }
    /// A copy of the wave file the dialog holds, or null.
    val wav() const { return copyOut(_helper->wav.get()); }
    double dialogPopup() const { return double(_helper->dialogPopup()); }
    std::string file() const { return _helper->file(); }

private:
    PageAdapter _adapter;
    PageConverter _converter;
    PageCheck _check;
    PageTransfer _transfer;
    PageRenderTimer* _timer = nullptr; // owned by the controller's renderer
    // Declared before the controller, so its renderer's sounds outlive it.
    std::map<std::int32_t, std::unique_ptr<engine::DecodedSound>> _sounds;
    std::unique_ptr<app::HomeViewHelper> _helper;
};

val wordsOf(std::initializer_list<std::pair<const char*, std::string_view>> words) {
    val object = val::object();
    for (const auto& [name, text] : words)
        object.set(name, std::string(text));
    return object;
}

/// The words the recording flows show (app/util/AppTexts.h) under their C++ names.
val appTexts() {
    using namespace app::AppTexts;
    return wordsOf({{"RENDERING", RENDERING},
                    {"CONVERTING", CONVERTING},
                    {"CHECKING", CHECKING},
                    {"UPLOADING", UPLOADING},
                    {"UPLOAD_COMPLETE", UPLOAD_COMPLETE},
                    {"UPLOAD_CANCELLED", UPLOAD_CANCELLED},
                    {"NO_CONNECTION", NO_CONNECTION},
                    {"CONNECTIVITY", CONNECTIVITY},
                    {"UPLOAD_ERROR", UPLOAD_ERROR},
                    {"STILL_SAVING", STILL_SAVING},
                    {"STILL_SHARING", STILL_SHARING},
                    {"SHARED_AT", SHARED_AT},
                    {"ERROR_PREFIX", ERROR_PREFIX},
                    {"NOT_FOUND_PREFIX", NOT_FOUND_PREFIX},
                    {"NOT_FOUND_SUFFIX", NOT_FOUND_SUFFIX}});
}

/// The sharing server's pages and form (app/util/UploadProtocol.h).
val uploadProtocol() {
    using namespace app::UploadProtocol;
    val object = wordsOf({{"UPLOAD_PATH", UPLOAD_PATH},
                          {"SHARE_PATH", SHARE_PATH},
                          {"AUDIO_KEY", AUDIO_KEY},
                          {"TITLE_FIELD", TITLE_FIELD},
                          {"FILE_FIELD", FILE_FIELD},
                          {"ANSWER_OK", ANSWER_OK}});
    object.set("REACHABLE_STATUS", REACHABLE_STATUS);
    return object;
}

/// The tile's volume zones (app/util/VolumeZones.h), top first: { below, volume, velocityAlpha }.
val volumeZones() {
    val zones = val::array();
    for (const auto& zone : app::VolumeZones::ZONES) {
        val entry = val::object();
        entry.set("below", zone.below);
        entry.set("volume", zone.volume);
        entry.set("velocityAlpha", zone.velocityAlpha);
        zones.call<void>("push", entry);
    }
    return zones;
}

/// The MIDI mapping of a grid `rows` by `cols` (app/util/MidiMapping.h) with the app's default base note and
/// arrangement, as tables: { baseNote, arrangement, cellForNote: [128] (-1: none), labels: [cell] (the
/// note's name, "" for none), heightForVelocity: [128] (where on the tile a note-on of that velocity lands,
/// as a share of its height from the top) }.
val midiMapping(int rows, int cols) {
    const app::MidiMapping mapping(rows, cols);
    val table = val::object();
    table.set("baseNote", mapping.baseNote());
    table.set("arrangement", std::string(app::MidiMapping::arrangementName(mapping.arrangement())));
    val cells = val::array();
    val heights = val::array();
    for (int note = 0; note <= 127; ++note)
        cells.call<void>("push", mapping.cellForNote(note));
    for (int velocity = 0; velocity <= 127; ++velocity)
        heights.call<void>("push", app::MidiMapping::heightForVelocity(velocity));
    val labels = val::array();
    for (int cell = 0; cell < rows * cols; ++cell)
        labels.call<void>("push", mapping.labelForCell(cell));
    table.set("cellForNote", cells);
    table.set("labels", labels);
    table.set("heightForVelocity", heights);
    return table;
}

std::string checkFileName(const std::string& name, const std::string& extension) {
    return app::FileNameRules::checkFileName(name, extension);
}

/// A library row's texts: the size (digits grouped with `groupSeparator`), the date, the listed name.
std::string sizeText(double bytes, const std::string& groupSeparator) {
    const double whole = std::isfinite(bytes) ? std::floor(bytes) : 0;
    return app::LibraryTexts::sizeText(whole > 9.0e18 ? std::int64_t(9.0e18) : std::int64_t(whole),
                                       groupSeparator);
}
std::string dateText(int year, int month, int day) {
    return app::LibraryTexts::dateText(year, month, day);
}
std::string listedName(const std::string& fileName) {
    return app::LibraryTexts::listedName(fileName);
}

/// The stored name in an upload's answer, or null when the answer is not a success.
val storedNameFrom(const std::string& answer) {
    const auto stored = app::UploadProtocol::storedNameFrom(answer);
    return stored ? val(*stored) : val::null();
}

} // namespace

EMSCRIPTEN_BINDINGS(tackpiano_engine) {
    emscripten::class_<NoteRendererBinding>("NoteRendererBinding")
        .constructor<>()
        .function("addSound", &NoteRendererBinding::addSound)
        .function("start", &NoteRendererBinding::start)
        .function("tick", &NoteRendererBinding::tick)
        .function("done", &NoteRendererBinding::done)
        .function("total", &NoteRendererBinding::total)
        .function("error", &NoteRendererBinding::error)
        .function("rendering", &NoteRendererBinding::rendering)
        .function("waveAddress", &NoteRendererBinding::waveAddress)
        .function("waveSize", &NoteRendererBinding::waveSize);

    emscripten::class_<HomeViewHelperBinding>("HomeViewHelperBinding")
        .constructor<val, std::string>()
        .function("addSound", &HomeViewHelperBinding::addSound)
        .function("record", &HomeViewHelperBinding::record)
        .function("note", &HomeViewHelperBinding::note)
        .function("play", &HomeViewHelperBinding::play)
        .function("save", &HomeViewHelperBinding::save)
        .function("close", &HomeViewHelperBinding::close)
        .function("shareFile", &HomeViewHelperBinding::shareFile)
        .function("cancelProgress", &HomeViewHelperBinding::cancelProgress)
        .function("renderTick", &HomeViewHelperBinding::renderTick)
        .function("checkAnswered", &HomeViewHelperBinding::checkAnswered)
        .function("conversionProgress", &HomeViewHelperBinding::conversionProgress)
        .function("conversionCompleted", &HomeViewHelperBinding::conversionCompleted)
        .function("conversionFailed", &HomeViewHelperBinding::conversionFailed)
        .function("fileWritten", &HomeViewHelperBinding::fileWritten)
        .function("fileFound", &HomeViewHelperBinding::fileFound)
        .function("uploadOpened", &HomeViewHelperBinding::uploadOpened)
        .function("uploadProgress", &HomeViewHelperBinding::uploadProgress)
        .function("uploadCompleted", &HomeViewHelperBinding::uploadCompleted)
        .function("uploadAnswered", &HomeViewHelperBinding::uploadAnswered)
        .function("uploadFailed", &HomeViewHelperBinding::uploadFailed)
        .function("isRecording", &HomeViewHelperBinding::isRecording)
        .function("hasSaveDialog", &HomeViewHelperBinding::hasSaveDialog)
        .function("firstTime", &HomeViewHelperBinding::firstTime)
        .function("sequence", &HomeViewHelperBinding::sequence)
        .function("wav", &HomeViewHelperBinding::wav)
        .function("dialogPopup", &HomeViewHelperBinding::dialogPopup)
        .function("file", &HomeViewHelperBinding::file);
    emscripten::function("appTexts", &appTexts);
    emscripten::function("uploadProtocol", &uploadProtocol);
    emscripten::function("volumeZones", &volumeZones);
    emscripten::function("midiMapping", &midiMapping);
    emscripten::function("checkFileName", &checkFileName);
    emscripten::function("sizeText", &sizeText);
    emscripten::function("dateText", &dateText);
    emscripten::function("listedName", &listedName);
    emscripten::function("storedNameFrom", &storedNameFrom);
}
