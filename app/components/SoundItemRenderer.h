#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace app {

class LiveSound;
class SoundVo;

/// One note tile of the grid. A press plays its note at a volume chosen by how high on the tile it lands
/// (1 above 0.33 of the height, 0.5 above 0.66, else 0.2), shows the pressed look at a matching strength
/// and reports the note. It stays "pressed", ignoring further presses, until the press is released or the
/// playback it started ends. SoundItemRendererView.qml draws it; the home screen routes touches, mouse and
/// keys to it.
class SoundItemRenderer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY stateChanged)
    Q_PROPERTY(double velocityAlpha READ velocityAlpha NOTIFY velocityAlphaChanged)
    Q_PROPERTY(QColor baseColor READ baseColor CONSTANT)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString debugInfo READ debugInfo NOTIFY debugInfoChanged)
    Q_PROPERTY(QUrl prepImage READ prepImage NOTIFY dataChanged)
    Q_PROPERTY(QObject* soundVo READ soundVoObject NOTIFY dataChanged)
    Q_PROPERTY(QString noteName READ noteName NOTIFY dataChanged)
    Q_PROPERTY(QObject* parentView READ parentView WRITE setParentView NOTIFY parentViewChanged)

public:
    using Callback = std::function<void(const SoundVo&, double)>;

    /// `live` is borrowed: the sound the tile plays through.
    explicit SoundItemRenderer(LiveSound& live, QObject* parent = nullptr);

    /// Sets the entry (once) and makes the tile ready for input: debugInfo becomes "loaded".
    void setData(SoundVo* entry);
    void setCallback(Callback callback) { _callback = std::move(callback); }

    /// A touch, mouse press or key landing on the tile at `y` from its top edge, the tile being `height`
    /// high. Ignored while the tile is pressed.
    Q_INVOKABLE void press(double y, double height);
    /// The touch ending or leaving the tile (also a mouse button up or pointer leaving, a key up).
    Q_INVOKABLE void release();

    /// The volume and pressed-look opacity for a press at `y` on a tile `height` high.
    struct Zone {
        double volume;
        double velocityAlpha;
    };
    static Zone zoneFor(double y, double height);

    QString state() const { return _pressed ? QStringLiteral("pressed") : QStringLiteral("up"); }
    bool isPressed() const { return _pressed; }
    double velocityAlpha() const { return _velocityAlpha; }
    QColor baseColor() const { return QColor(0xFFFFFF); }
    int fontSize() const { return _fontSize; }
    void setFontSize(int size);
    QString debugInfo() const { return _debugInfo; }
    QUrl prepImage() const { return _prepImage; }
    SoundVo* soundVo() const { return _soundVo; }
    QObject* soundVoObject() const;
    QString noteName() const;
    QObject* parentView() const { return _parentView; }
    void setParentView(QObject* view);
    /// The playback this tile started last (0 before the first).
    std::uint64_t sc() const { return _sc; }

signals:
    void stateChanged();
    void velocityAlphaChanged();
    void fontSizeChanged();
    void debugInfoChanged();
    void dataChanged();
    void parentViewChanged();

private:
    void setPressed(bool pressed);
    void setDebugInfo(const QString& text);
    void onPlaybackFinished(std::uint64_t id);

    LiveSound* _live;
    SoundVo* _soundVo = nullptr;
    Callback _callback;
    QObject* _parentView = nullptr;
    QUrl _prepImage;
    QString _debugInfo;
    double _velocityAlpha = 0;
    int _fontSize = 40;
    bool _pressed = false;
    std::uint64_t _sc = 0;
    // The playbacks this tile started that still sound: the end of any of them returns the tile to "up".
    std::vector<std::uint64_t> _watched;
};

} // namespace app
