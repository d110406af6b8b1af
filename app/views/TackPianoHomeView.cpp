/*
 * Deals a random selection of note tiles onto a grid and turns touches, computer keys and MIDI
 * notes into presses and releases of those tiles. Set-up runs once, when the item is complete: it
 * fixes the layout, loads the notes and builds one tile per note, and each shuffle then picks
 * which tiles fill the cells. The input paths resolve a cell number first and then call the tile,
 * whose callback hands the note, volume and time to the controller. What is held is remembered per
 * finger, key or MIDI note, so a release reaches what was pressed. The "info" state blocks new key
 * and MIDI notes and several toolbar actions.
 */
#include "app/views/TackPianoHomeView.h"

#include "app/TackPiano.h"
#include "app/assets/images/icons/Icons.h"
#include "app/assets/mp3/SoundLib.h"
#include "app/components/SoundItemRenderer.h"
#include "app/events/SaveEvent.h"
#include "app/shell/Environment.h"
#include "app/shell/LiveSound.h"
#include "app/shell/Settings.h"
#include "app/views/HomeViewPresenter.h"
#include "app/views/popups/LibCallout.h"
#include "app/views/popups/PopupLayer.h"
#include "app/vo/SoundVo.h"
#include "platform/clock/IMillisecondClock.h"
#include "platform/midi/MidiInput.h"
#include "platform/mp3/Mp3Sound.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace app {

namespace {

constexpr int PHONE_ROWS = 3, PHONE_COLS = 3, PHONE_BUTTON_WIDTH = 65;
constexpr int TABLET_ROWS = 5, TABLET_COLS = 6, TABLET_BUTTON_WIDTH = 80;
constexpr int TILE_FONT_SIZE = 40;

// The keys of each grid row, in the keyboard's own rows.
constexpr std::array<std::array<int, TABLET_COLS>, TABLET_ROWS> TABLET_KEYS{{
    {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6},
    {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6},
    {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R, Qt::Key_T, Qt::Key_Y},
    {Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F, Qt::Key_G, Qt::Key_H},
    {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_N},
}};
// These are the left three columns of the tablet's last three rows. cellForKey() returns the first
// match, so a key must appear only once within a table.
constexpr std::array<std::array<int, PHONE_COLS>, PHONE_ROWS> PHONE_KEYS{{
    {Qt::Key_Q, Qt::Key_W, Qt::Key_E},
    {Qt::Key_A, Qt::Key_S, Qt::Key_D},
    {Qt::Key_Z, Qt::Key_X, Qt::Key_C},
}};

// Shifted digits arrive as their symbols; they play the same cell as the digit.
int unshifted(int key) {
    // The pairs follow the US layout, where Shift+2 arrives as "@". Six are enough because the
    // digit row of the tablet grid has six cells; letters and function keys keep their code under
    // Shift and pass through unchanged.
    switch (key) {
    case Qt::Key_Exclam:
        return Qt::Key_1;
    case Qt::Key_At:
        return Qt::Key_2;
    case Qt::Key_NumberSign:
        return Qt::Key_3;
    case Qt::Key_Dollar:
        return Qt::Key_4;
    case Qt::Key_Percent:
        return Qt::Key_5;
    case Qt::Key_AsciiCircum:
        return Qt::Key_6;
    default:
        return key;
    }
}

} // namespace

// Only the pictures, the random source and the state signal are set here. The rest waits for
// init(), and until then _rows and _cols are 0, so cellAt() and cellForKey() both answer -1.
TackPianoHomeView::TackPianoHomeView(QQuickItem* parent)
    : QQuickItem(parent), _topBackgroundImage(Icons::topBackground()),
      _shuffleButtonImage(Icons::shuffleIcon()), _recordButtonImage(Icons::recordIcon()),
      _libButtonImage(Icons::libIcon()),
      _random([] { return QRandomGenerator::global()->generateDouble(); }) {
    // Forwards QQuickItem's signal so that QML bindings on normalState are evaluated again after a
    // state change.
    connect(this, &QQuickItem::stateChanged, this, &TackPianoHomeView::normalStateChanged);
}

TackPianoHomeView::~TackPianoHomeView() = default;

void TackPianoHomeView::componentComplete() {
    QQuickItem::componentComplete();
    init();
}

// The order matters: the tablet flag picks the row and column counts, and those shape the MIDI
// mapping. The controller exists before the tiles because their callback uses it. A failure while
// loading is kept as _loadError and the set-up still finishes, dealing whatever tiles were made,
// possibly none.
void TackPianoHomeView::init() {
    if (_initialized)
        return;
    _initialized = true;
    const Services& services = TackPiano::services();
    _helper = new HomeViewPresenter(this, services, this);
    // "closeInfo" arrives through onCloseInfo(); the resize through geometryChange().
    _isTablet = Environment::isTablet();
    _rows = _isTablet ? TABLET_ROWS : PHONE_ROWS;
    _cols = _isTablet ? TABLET_COLS : PHONE_COLS;
    _toolbarButtonWidth = _isTablet ? TABLET_BUTTON_WIDTH : PHONE_BUTTON_WIDTH;
    _gridTotalCount = _rows * _cols;
    _midiMapping =
        MidiMapping(_rows, _cols, Settings::current().midiBaseNote, Settings::current().midiArrangement);
    _tileFontSize = TILE_FONT_SIZE;
    setState(QStringLiteral("normal"));
    try {
        _soundLib = new SoundLib(this);
        _dataProvider = _isTablet ? _soundLib->soundLibTablet() : _soundLib->soundLibPhone();
        // Thrown inside the try block so that a missing live sound ends up in _loadError like
        // other loading failures, rather than leaving init() half done.
        if (services.live == nullptr)
            throw std::runtime_error("there is no live sound to play them through");
        LiveSound& live = *services.live;
        live.decode(_dataProvider);
        for (qsizetype p = 0; p < _dataProvider.size(); ++p) {
            SoundVo* entry = _dataProvider[p];
            auto* tile = new SoundItemRenderer(live, this);
            tile->setData(entry);
            tile->setFontSize(_tileFontSize);
            tile->setParentView(this);
            // Stays set for the tile's life, so it reads the view's fields at the time of the
            // press instead of capturing their values.
            tile->setCallback([this](const SoundVo& vo, double volume) {
                // _midiEventTimeMs is zero or more only while midiNoteOn() is pressing a tile. At
                // other times it is -1 and the time of the current touch or key event is taken
                // from the helper.
                const double eventTimeMs =
                    _midiEventTimeMs >= 0 ? _midiEventTimeMs : _helper->inputEventTimeMs();
                _helper->controller().itemCallback(vo.index(), volume, eventTimeMs);
            });
            // Grows in step with _rendererArray, so each number in it is a valid position there.
            // shuffleNotes() relies on this when it looks tiles up.
            _chromaticArray.append(static_cast<int>(p));
            _rendererArray.append(tile);
        }
        // The sample player reads the very frames live sound plays: each recording is decoded once.
        _helper->controller().sounds.clear();
        for (SoundVo* entry : _dataProvider)
            _helper->controller().sounds.emplace_back(static_cast<std::int32_t>(entry->index()),
                                                      entry->soundAsset());
        // Wakes the sound path before the first touch; nothing is heard.
        if (!_dataProvider.isEmpty())
            live.play(*_dataProvider.last(), 0.0);
    } catch (const std::exception& error) {
        _loadError = QStringLiteral("The notes could not be loaded: %1").arg(QString::fromUtf8(error.what()));
    }
    // Emitted on failure too, since loadError and the layout properties share this signal.
    emit layoutChanged();
    shuffleNotes();
    // Size changes that came before the set-up were ignored by geometryChange(), so the rule is
    // applied once here to catch up.
    applyResizeRule();
}

// For [0, 1, 2] and draws 0.9, 0.0, 0.5, j is 2, 0, 1 and the list becomes [2, 1, 0], then [1, 2,
// 0], then [1, 0, 2]. An empty list is returned as it is, without a draw.
QList<int> TackPianoHomeView::randomArraySort(const QList<int>& order,
                                              const std::function<double()>& random) {
    QList<int> copy = order;
    const auto n = copy.size();
    for (qsizetype i = 0; i < n; ++i) {
        auto j = static_cast<qsizetype>(std::floor(random() * static_cast<double>(n)));
        // Keeps j a valid index even if a replaced random source answers 1.0 or a negative number.
        j = std::clamp<qsizetype>(j, 0, n - 1);
        std::swap(copy[i], copy[j]);
    }
    return copy;
}

void TackPianoHomeView::shuffleNotes() {
    const QList<int> copy = randomArraySort(_chromaticArray, _random);
    _grid.clear();
    // The first cells' worth of the shuffled order is dealt: with 20 notes and 9 cells, 11 tiles
    // stay off the grid. The second bound covers having fewer tiles than cells, as after a failed
    // load.
    for (int k = 0; k < _gridTotalCount && k < copy.size(); ++k)
        _grid.append(_rendererArray[copy[k]]);
    // Both maps hold cell numbers, and after a new deal the same number names another tile.
    _pointCells.clear();
    _keyCells.clear();
    emit gridChanged();
    setState(QStringLiteral("normal"));
}

QList<QObject*> TackPianoHomeView::gridTiles() const {
    QList<QObject*> tiles;
    for (SoundItemRenderer* tile : _grid)
        tiles.append(tile);
    return tiles;
}

QList<QObject*> TackPianoHomeView::rendererArrayObjects() const {
    QList<QObject*> tiles;
    for (SoundItemRenderer* tile : _rendererArray)
        tiles.append(tile);
    return tiles;
}

QUrl TackPianoHomeView::infoViewUrl() const {
    // QFile reaches the resource by its ":/" path while QML needs the "qrc:/" form, so the two
    // strings must name the same resource.
    if (!QFile::exists(QStringLiteral(":/qt/qml/TackPiano/InfoScreen.qml")))
        return {};
    return QUrl(QStringLiteral("qrc:/qt/qml/TackPiano/InfoScreen.qml"));
}

void TackPianoHomeView::infoButtonClicked() {
    setState(isNormalState() ? QStringLiteral("info") : QStringLiteral("normal"));
}

void TackPianoHomeView::topBackgroundClicked() {
    setState(QStringLiteral("normal"));
}

void TackPianoHomeView::onCloseInfo() {
    setState(QStringLiteral("normal"));
}

void TackPianoHomeView::shuffleButtonPressed() {
    if (isNormalState())
        setShuffleButtonImage(Icons::shuffleIconOrange());
}

void TackPianoHomeView::shuffleButtonReleased() {
    // Not tied to the state, unlike the press: if the view leaves "normal" while the button is
    // down, the plain picture still comes back.
    setShuffleButtonImage(Icons::shuffleIcon());
}

void TackPianoHomeView::shuffleButtonClicked() {
    if (isNormalState())
        shuffleNotes();
}

void TackPianoHomeView::showNoteNamesButtonClicked() {
    if (!isNormalState())
        return;
    setShowNotes(!_showNotes);
    setState(QStringLiteral("normal"));
}

void TackPianoHomeView::recordButtonClicked() {
    if (isNormalState() && _helper != nullptr)
        _helper->controller().recordButtonClickHandler();
}

void TackPianoHomeView::libButtonPressed() {
    if (!isNormalState())
        return;
    setLibButtonImage(Icons::libIconOrange());
    openLibraryCallout();
}

void TackPianoHomeView::libButtonReleased() {
    setLibButtonImage(Icons::libIcon());
}

void TackPianoHomeView::openLibraryCallout() {
    // One callout at a time: a second press while it is open does nothing until onCalloutClose()
    // has cleared the pointer.
    if (_callout || _helper == nullptr)
        return;
    _callout = new LibCallout(*_helper->services().soundOutput, _helper->documentsPath(), this);
    _callout->setHomeView(this);
    // The listener ids are kept because onCalloutClose() needs them to unsubscribe. The cast
    // relies on this event name being dispatched with a SaveEvent object.
    _calloutSaveListener = _callout->addEventListener(SaveEvent::SAVE_AND_SHARE, [this](const Event& event) {
        onSaveFromCallout(static_cast<const SaveEvent&>(event));
    });
    _calloutCloseListener = _callout->addEventListener(LibCallout::CLOSE_LIB,
                                                       [this](const Event& event) { onCalloutClose(event); });
    PopupLayer::instance().addPopup(_callout, this, true);
    emit libraryCalloutRequested();
}

void TackPianoHomeView::onCalloutClose(const Event&) {
    if (!_callout)
        return;
    // Keeps the pointer for the clean-up below, because the member is cleared to let
    // openLibraryCallout() make a new callout.
    LibCallout* callout = _callout;
    PopupLayer::instance().removePopup(callout);
    callout->removeEventListener(_calloutSaveListener);
    callout->removeEventListener(_calloutCloseListener);
    _callout = nullptr;
    // Later: the callout is still dispatching the event that brought us here.
    callout->deleteLater();
    setLibButtonImage(Icons::libIcon());
}

void TackPianoHomeView::onSaveFromCallout(const SaveEvent& event) {
    if (_helper != nullptr)
        _helper->controller().shareFile(event.fileName.toStdString(), event.fileFormat.toStdString());
}

void TackPianoHomeView::setRecordButtonImage(const QUrl& image) {
    // The picture setters and setShowNotes() signal only a real change, so callers may repeat a
    // value without causing QML to update.
    if (image == _recordButtonImage)
        return;
    _recordButtonImage = image;
    emit recordButtonImageChanged();
}

void TackPianoHomeView::setShowNotes(bool show) {
    if (show == _showNotes)
        return;
    _showNotes = show;
    emit showNotesChanged();
}

void TackPianoHomeView::setTopBackgroundImage(const QUrl& image) {
    if (image == _topBackgroundImage)
        return;
    _topBackgroundImage = image;
    emit topBackgroundImageChanged();
}

void TackPianoHomeView::setShuffleButtonImage(const QUrl& image) {
    if (image == _shuffleButtonImage)
        return;
    _shuffleButtonImage = image;
    emit shuffleButtonImageChanged();
}

void TackPianoHomeView::setLibButtonImage(const QUrl& image) {
    if (image == _libButtonImage)
        return;
    _libButtonImage = image;
    emit libButtonImageChanged();
}

void TackPianoHomeView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Before init() the phone or tablet choice is not made yet, and the picture depends on it. A
    // pure move of the item changes nothing either.
    if (_initialized && newGeometry.size() != oldGeometry.size())
        applyResizeRule();
}

// A phone of 400 by 800 gets the picture without the title, and of 800 by 400 the one with it. A
// tablet that is not wider than high keeps what it has, which is the titled picture from the
// constructor. Empty sizes, as seen during layout, are skipped.
void TackPianoHomeView::applyResizeRule() {
    if (width() <= 0 || height() <= 0)
        return;
    if (width() > height())
        setTopBackgroundImage(Icons::topBackground());
    else if (!_isTablet)
        setTopBackgroundImage(Icons::topBackgroundNoTitle());
}

void TackPianoHomeView::setGridWidth(double width) {
    if (width == _gridWidth)
        return;
    _gridWidth = width;
    emit gridSizeChanged();
}

void TackPianoHomeView::setGridHeight(double height) {
    if (height == _gridHeight)
        return;
    _gridHeight = height;
    emit gridSizeChanged();
}

int TackPianoHomeView::cellAt(double x, double y) const {
    // The right and bottom edges are outside. With a grid size of 0 every point is rejected here,
    // so the divisions below never see a zero.
    if (_rows == 0 || _cols == 0 || x < 0 || y < 0 || x >= _gridWidth || y >= _gridHeight)
        return -1;
    // On a 300 by 300 phone grid the point (250, 120) gives column 2, row 1 and so cell 5. The
    // min() guards against rounding: a point just short of the edge could otherwise divide out to
    // a full _cols.
    const int col = std::min(_cols - 1, static_cast<int>(x / (_gridWidth / _cols)));
    const int row = std::min(_rows - 1, static_cast<int>(y / (_gridHeight / _rows)));
    const int cell = row * _cols + col;
    return cell < _grid.size() ? cell : -1;
}

void TackPianoHomeView::pressCell(int cell, double y) {
    if (cell < 0 || cell >= _grid.size())
        return;
    const double cellHeight = _gridHeight / _rows;
    // Tiles expect a height measured from their own top. Cell 5 of three columns is in row 1, so
    // with cells 100 high y = 120 becomes 20; the integer division gives the row.
    const double localY = y - (cell / _cols) * cellHeight;
    _grid[cell]->press(localY, cellHeight);
}

void TackPianoHomeView::releaseCell(int cell) {
    if (cell >= 0 && cell < _grid.size())
        _grid[cell]->release();
}

void TackPianoHomeView::touchPressed(int pointId, double x, double y) {
    const int cell = cellAt(x, y);
    // Stored even when it is -1, so a finger that lands outside the tiles is known and plays the
    // first tile it moves onto.
    _pointCells[pointId] = cell;
    pressCell(cell, y);
}

void TackPianoHomeView::touchMoved(int pointId, double x, double y) {
    const int cell = cellAt(x, y);
    auto found = _pointCells.find(pointId);
    // A move from an unknown point, for instance after a shuffle has emptied the map, is treated
    // as a new press.
    if (found == _pointCells.end()) {
        touchPressed(pointId, x, y);
        return;
    }
    // Moving within one tile must not strike it again.
    if (found->second == cell)
        return;
    releaseCell(found->second);
    found->second = cell;
    pressCell(cell, y);
}

void TackPianoHomeView::touchReleased(int pointId, double x, double y) {
    auto found = _pointCells.find(pointId);
    // The remembered cell wins over the position, so the tile that was pressed is the one
    // released. The position is used only for a point that is not in the map.
    const int cell = found != _pointCells.end() ? found->second : cellAt(x, y);
    if (found != _pointCells.end())
        _pointCells.erase(found);
    releaseCell(cell);
}

// Key S is row 1, column 1 on a phone and plays cell 4; on a tablet it is row 3, column 1 and
// plays cell 19.
int TackPianoHomeView::cellForKey(int key) const {
    key = unshifted(key);
    for (int row = 0; row < _rows; ++row) {
        for (int col = 0; col < _cols; ++col) {
            const int cellKey = _isTablet ? TABLET_KEYS[row][col] : PHONE_KEYS[row][col];
            if (cellKey == key)
                return row * _cols + col;
        }
    }
    return -1;
}

QString TackPianoHomeView::keyLabelForCell(int cell) const {
    if (_cols == 0 || cell < 0 || cell >= _gridTotalCount)
        return {};
    const int key =
        _isTablet ? TABLET_KEYS[cell / _cols][cell % _cols] : PHONE_KEYS[cell / _cols][cell % _cols];
    // Qt's codes for letters and digits equal their upper-case characters, so QChar can show them
    // directly. Function keys have no such character and their number is computed: F3 is two after
    // F1, giving "F3".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F6)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    return QString(QChar(key));
}

bool TackPianoHomeView::keyPressed(int key, int modifiers) {
    // The grid takes no input while the information view is in its place, the keys no more than touches.
    if (!isNormalState())
        return false;
    const int cell = cellForKey(key);
    if (cell < 0 || cell >= _grid.size())
        return false;
    // The unshifted key is the map key because Shift may change between press and release: pressed
    // as "!" and released as "1", it must find the same entry.
    const int baseKey = unshifted(key);
    if (_keyCells.count(baseKey) != 0)
        return true; // auto-repeat
    _keyCells[baseKey] = cell;
    // A point inside the zone: the top, middle or bottom of the tile.
    const double fraction = (modifiers & Qt::ControlModifier) != 0 ? 0.8
                            : (modifiers & Qt::ShiftModifier) != 0 ? 0.5
                                                                   : 0.1;
    // The tile needs only the ratio of the two values, so a height of 1 stands in until QML has
    // set the grid's size. Control is tested first and wins over Shift.
    const double cellHeight = _gridHeight > 0 ? _gridHeight / _rows : 1.0;
    _grid[cell]->press(fraction * cellHeight, cellHeight);
    return true;
}

void TackPianoHomeView::playFromMidi(const QString& portFilter) {
    if (_midi != nullptr)
        return;
    _midi = new platform::MidiInput(portFilter, this);
    connect(_midi, &platform::MidiInput::noteOn, this,
            [this](int source, int note, int velocity, double msAgo) {
                // The input reports how long ago the note was played, which is turned into a time
                // on the runtime clock: at 5000 ms, a note 12 ms old is placed at 4988. The result
                // is held at 0 or above because midiNoteOn() reads a negative time as "now".
                const double nowMs = _helper != nullptr ? _helper->services().clock->nowMs() : 0;
                midiNoteOn(source, note, velocity, std::max(0.0, nowMs - msAgo));
            });
    connect(_midi, &platform::MidiInput::noteOff, this, &TackPianoHomeView::midiNoteOff);
    connect(_midi, &platform::MidiInput::sourceLost, this, [this](int source) { midiSourceLost(source); });
    _midi->start();
    emit midiChanged();
}

QString TackPianoHomeView::midiLabelForCell(int cell) const {
    if (!midiOn())
        return {};
    return QString::fromStdString(_midiMapping.labelForCell(cell));
}

// Held notes are stored by source and note, so two keyboards can hold the same note separately.
// The value is the tile rather than its cell, which keeps it right when a shuffle moves or removes
// the tile from the grid.
bool TackPianoHomeView::midiNoteOn(int source, int note, int velocity, double eventTimeMs) {
    if (!isNormalState())
        return false;
    const int cell = _midiMapping.cellForNote(note);
    if (cell < 0 || cell >= _grid.size())
        return false;
    SoundItemRenderer* tile = _grid[cell];
    const auto key = std::make_pair(source, note);
    const auto held = _midiHeld.find(key);
    if (held != _midiHeld.end() && held->second != tile)
        held->second->release(); // a second note-on without a note-off, after a shuffle
    _midiHeld[key] = tile;
    const double cellHeight = _gridHeight > 0 ? _gridHeight / _rows : 1.0;
    // Set just around press() so that the tile's callback records the note at this time, then put
    // back to -1 so that later touches and keys use their own.
    _midiEventTimeMs = eventTimeMs >= 0 ? eventTimeMs : -1;
    tile->press(MidiMapping::heightForVelocity(velocity) * cellHeight, cellHeight);
    _midiEventTimeMs = -1;
    return true;
}

// Does not look at the state, so a note held while the information view opens is still released.
void TackPianoHomeView::midiNoteOff(int source, int note) {
    const auto held = _midiHeld.find(std::make_pair(source, note));
    if (held == _midiHeld.end())
        return;
    held->second->release();
    _midiHeld.erase(held);
}

void TackPianoHomeView::midiSourceLost(int source) {
    for (auto held = _midiHeld.begin(); held != _midiHeld.end();) {
        if (held->first.first != source) {
            ++held;
            continue;
        }
        held->second->release();
        // erase() invalidates the current iterator and returns the next one, which is why the loop
        // advances by hand.
        held = _midiHeld.erase(held);
    }
}

bool TackPianoHomeView::keyReleased(int key) {
    const int baseKey = unshifted(key);
    auto found = _keyCells.find(baseKey);
    // A grid key that is not held, for example one pressed while the information view was up, is
    // still reported as belonging to the grid, and no tile is touched.
    if (found == _keyCells.end())
        return cellForKey(key) >= 0;
    releaseCell(found->second);
    _keyCells.erase(found);
    return true;
}

} // namespace app
