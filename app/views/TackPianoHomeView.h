#pragma once

#include "app/events/EventDispatcher.h"
#include "app/util/MidiMapping.h"

#include <QList>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class MidiInput;
}

namespace app {

class Event;
class HomeViewPresenter;
class LibCallout;
class SaveEvent;
class SoundItemRenderer;
class SoundLib;
class SoundVo;

/// The app's only view: the action bar (title image and five toolbar buttons) over a grid of note tiles
/// dealt at random from the catalogue. It picks the phone (3 by 3 of 20 notes) or tablet (5 by 6 of 37)
/// layout once, owns its controller, tiles and catalogue, routes every finger, the mouse and the keyboard
/// to the tile under it, and switches between its "normal" and "info" states. TackPianoHomeScreen.qml draws
/// it.
class TackPianoHomeView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(int cols READ cols NOTIFY layoutChanged)
    Q_PROPERTY(int gridTotalCount READ gridTotalCount NOTIFY layoutChanged)
    Q_PROPERTY(int toolbarButtonWidth READ toolbarButtonWidth NOTIFY layoutChanged)
    Q_PROPERTY(int tileFontSize READ tileFontSize NOTIFY layoutChanged)
    Q_PROPERTY(bool showNotes READ showNotes NOTIFY showNotesChanged)
    Q_PROPERTY(bool showChars READ showChars CONSTANT)
    Q_PROPERTY(bool showImages READ showImages CONSTANT)
    Q_PROPERTY(QList<QObject*> rendererArray READ rendererArrayObjects NOTIFY layoutChanged)
    Q_PROPERTY(QList<QObject*> gridTiles READ gridTiles NOTIFY gridChanged)
    Q_PROPERTY(bool normalState READ isNormalState NOTIFY normalStateChanged)
    Q_PROPERTY(QUrl topBackgroundImage READ topBackgroundImage NOTIFY topBackgroundImageChanged)
    Q_PROPERTY(QUrl shuffleButtonImage READ shuffleButtonImage NOTIFY shuffleButtonImageChanged)
    Q_PROPERTY(QUrl recordButtonImage READ recordButtonImage NOTIFY recordButtonImageChanged)
    Q_PROPERTY(QUrl libButtonImage READ libButtonImage NOTIFY libButtonImageChanged)
    Q_PROPERTY(QUrl infoViewUrl READ infoViewUrl CONSTANT)
    Q_PROPERTY(app::HomeViewPresenter* helper READ helper NOTIFY layoutChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY layoutChanged)
    Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY gridSizeChanged)
    Q_PROPERTY(double gridHeight READ gridHeight WRITE setGridHeight NOTIFY gridSizeChanged)
    Q_PROPERTY(bool midiOn READ midiOn NOTIFY midiChanged)

public:
    explicit TackPianoHomeView(QQuickItem* parent = nullptr);
    ~TackPianoHomeView() override;

    /// The set-up, run once when the view's creation is complete: controller, layout, catalogue, one tile
    /// per entry, the silent first play, the first shuffle.
    void init();

    /// Puts a new random selection of tiles on the grid and returns to "normal".
    Q_INVOKABLE void shuffleNotes();
    /// The shuffle: a copy of `order` where, for each i in turn, element i is swapped with element
    /// j = floor(random() * n), j drawn from the whole range every time. `random` answers in [0, 1).
    static QList<int> randomArraySort(const QList<int>& order, const std::function<double()>& random);
    /// Replaces the source of the shuffle's draws (tests); the default is the system's random generator.
    void setRandomSource(std::function<double()> random) { _random = std::move(random); }

    // Toolbar and title input.
    Q_INVOKABLE void infoButtonClicked();
    Q_INVOKABLE void topBackgroundClicked();
    Q_INVOKABLE void shuffleButtonPressed();
    /// The release of the shuffle button, the pointer leaving it, or its loss of focus.
    Q_INVOKABLE void shuffleButtonReleased();
    Q_INVOKABLE void shuffleButtonClicked();
    Q_INVOKABLE void showNoteNamesButtonClicked();
    Q_INVOKABLE void recordButtonClicked();
    /// The press of the library button's group: highlights it and opens the library callout.
    Q_INVOKABLE void libButtonPressed();
    Q_INVOKABLE void libButtonReleased();
    /// "closeInfo" from the information view.
    Q_INVOKABLE void onCloseInfo();
    /// "CLOSE_LIB" from the library callout: closes it, stops listening to it, forgets it.
    void onCalloutClose(const Event& event);
    /// "save_and_share" from the library callout: the controller shares the saved file.
    void onSaveFromCallout(const SaveEvent& event);
    /// The open library callout, or none.
    LibCallout* callout() const { return _callout; }

    // Fingers and the mouse, in the grid's coordinates: each point presses the tile under it when it lands
    // or moves onto it, and releases a tile when it ends on it or moves off it.
    Q_INVOKABLE void touchPressed(int pointId, double x, double y);
    Q_INVOKABLE void touchMoved(int pointId, double x, double y);
    Q_INVOKABLE void touchReleased(int pointId, double x, double y);

    /// The computer keyboard: one key per grid cell (see keyLabelForCell). Shift plays the middle of the
    /// tile (0.5), Control its bottom (0.2). Returns whether the key plays a cell.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    Q_INVOKABLE bool keyReleased(int key);
    /// The key that plays grid cell `cell` ("Q"), or "" when none does.
    Q_INVOKABLE QString keyLabelForCell(int cell) const;
    /// The grid cell a key plays, or -1.
    int cellForKey(int key) const;

    /// Plays from MIDI controllers from now on: the ports whose name contains `portFilter` (every port when
    /// it is empty), also those connected later. Once; a second call changes nothing.
    void playFromMidi(const QString& portFilter);
    /// The MIDI input, or null before playFromMidi().
    platform::MidiInput* midiInput() const { return _midi; }
    bool midiOn() const { return _midi != nullptr; }
    /// Which cell a MIDI note plays (made at set-up from the settings' base note and arrangement).
    const MidiMapping& midiMapping() const { return _midiMapping; }
    /// The name of the MIDI note that plays grid cell `cell` ("C#2"), or "" when none does or MIDI is off.
    Q_INVOKABLE QString midiLabelForCell(int cell) const;
    /// A note-on from MIDI source `source` plays the tile of its cell as a touch would, at the volume of its
    /// velocity (1 to 127), recorded at `eventTimeMs` on the runtime clock (negative: now). Returns whether a
    /// tile played: a note outside the grid, or any note while the information view is up, plays none.
    bool midiNoteOn(int source, int note, int velocity, double eventTimeMs);
    /// The note-off: releases the tile its note-on pressed (the same tile after a shuffle).
    void midiNoteOff(int source, int note);
    /// Source `source` went away: releases every tile its notes hold.
    void midiSourceLost(int source);

    /// The controller sets the record button's picture.
    void setRecordButtonImage(const QUrl& image);

    bool isTablet() const { return _isTablet; }
    int rows() const { return _rows; }
    int cols() const { return _cols; }
    int gridTotalCount() const { return _gridTotalCount; }
    int toolbarButtonWidth() const { return _toolbarButtonWidth; }
    int tileFontSize() const { return _tileFontSize; }
    bool showNotes() const { return _showNotes; }
    bool showChars() const { return false; }
    bool showImages() const { return true; }
    bool isNormalState() const { return state() != QLatin1String("info"); }
    const QList<SoundVo*>& dataProvider() const { return _dataProvider; }
    const QList<SoundItemRenderer*>& rendererArray() const { return _rendererArray; }
    QList<QObject*> rendererArrayObjects() const;
    const QList<int>& chromaticArray() const { return _chromaticArray; }
    /// The tiles on the grid, row by row.
    QList<QObject*> gridTiles() const;
    const QList<SoundItemRenderer*>& gridTileList() const { return _grid; }
    QUrl topBackgroundImage() const { return _topBackgroundImage; }
    QUrl shuffleButtonImage() const { return _shuffleButtonImage; }
    QUrl recordButtonImage() const { return _recordButtonImage; }
    QUrl libButtonImage() const { return _libButtonImage; }
    /// The information view's layout, or an empty address while the app has none.
    QUrl infoViewUrl() const;
    HomeViewPresenter* helper() const { return _helper; }
    SoundLib* soundLib() const { return _soundLib; }
    /// Why the notes could not be loaded; empty when they were.
    QString loadError() const { return _loadError; }
    double gridWidth() const { return _gridWidth; }
    double gridHeight() const { return _gridHeight; }
    void setGridWidth(double width);
    void setGridHeight(double height);

signals:
    void layoutChanged();
    void normalStateChanged();
    void showNotesChanged();
    void gridChanged();
    void topBackgroundImageChanged();
    void shuffleButtonImageChanged();
    void recordButtonImageChanged();
    void libButtonImageChanged();
    void gridSizeChanged();
    void midiChanged();
    /// The library button was pressed: the library callout is to be opened, anchored to the button.
    void libraryCalloutRequested();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void applyResizeRule();
    void setShowNotes(bool show);
    void setTopBackgroundImage(const QUrl& image);
    void setShuffleButtonImage(const QUrl& image);
    void setLibButtonImage(const QUrl& image);
    /// The hook for the library callout: made and opened here, over this view.
    void openLibraryCallout();
    /// The grid cell under a point of the grid, or -1 outside it.
    int cellAt(double x, double y) const;
    void pressCell(int cell, double y);
    void releaseCell(int cell);

    HomeViewPresenter* _helper = nullptr;
    SoundLib* _soundLib = nullptr;
    bool _initialized = false;
    bool _isTablet = false;
    int _rows = 0;
    int _cols = 0;
    int _gridTotalCount = 0;
    int _toolbarButtonWidth = 0;
    int _tileFontSize = 40;
    bool _showNotes = false;
    QList<SoundVo*> _dataProvider;
    QList<SoundItemRenderer*> _rendererArray;
    QList<int> _chromaticArray;
    QList<SoundItemRenderer*> _grid;
    QUrl _topBackgroundImage;
    QUrl _shuffleButtonImage;
    QUrl _recordButtonImage;
    QUrl _libButtonImage;
    QString _loadError;
    double _gridWidth = 0;
    double _gridHeight = 0;
    std::function<double()> _random;
    LibCallout* _callout = nullptr;
    EventDispatcher::ListenerId _calloutSaveListener = 0;
    EventDispatcher::ListenerId _calloutCloseListener = 0;
    std::map<int, int> _pointCells;
    std::map<int, int> _keyCells;
    platform::MidiInput* _midi = nullptr;
    MidiMapping _midiMapping{0, 0};
    /// The tile each held MIDI note (source, note) pressed.
    std::map<std::pair<int, int>, SoundItemRenderer*> _midiHeld;
    /// The time of the MIDI note being played, for the recorder; negative while none is.
    double _midiEventTimeMs = -1;
};

} // namespace app
