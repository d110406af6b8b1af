#pragma once

#include "musicprocessor/SoundList.h"
#include "vo/NoteRecord.h"

#include <QByteArray>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace app {

class IMillisecondClock;
class SoundVo;
class TackPianoHomeView;

/// The home screen's controller. Its recorder half turns the record button into a start/stop toggle and,
/// while recording, keeps every note a tile reports as (milliseconds since the recording's first note,
/// catalogue index, volume). Its controller half renders, saves and shares what was recorded.
class HomeViewHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(bool isRecording READ isRecording WRITE setIsRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(int recordedNoteCount READ recordedNoteCount NOTIFY recordedNoteCountChanged)

public:
    /// `view` is borrowed (it owns this controller) and may be null in tests; `clock` defaults to the
    /// runtime's millisecond clock and is borrowed.
    explicit HomeViewHelper(TackPianoHomeView* view, IMillisecondClock* clock = nullptr, QObject* parent = nullptr);

    /// Called for every click on the record button: starts a recording, or stops the current one and, when
    /// it holds notes, opens the save dialog for it.
    Q_INVOKABLE void recordButtonClickHandler();
    /// The tiles' report of every note played; stored only while recording.
    void itemCallback(const SoundVo& entry, double volume);

    bool isRecording() const { return _isRecording; }
    void setIsRecording(bool recording);
    int recordedNoteCount() const { return static_cast<int>(sequence.size()); }

    /// The clock reading of the current recording's first note, in milliseconds; -1 while unset.
    double firstTime = -1;
    /// The current or last recording (empty before the first one).
    NoteSequence sequence;
    /// (catalogue index, sound) for each entry of the home screen's list, in list order; the renderer's
    /// synthesizer is made from it.
    engine::SoundList sounds;

    /// Whether the upload follows the next close of the save dialog.
    bool doSharing = false;
    /// Whether the render that finishes next is for listening (true) or for saving (false).
    bool renderForPreview = true;
    /// The wave file of the last completed render, kept for a later save; empty when there is none.
    QByteArray wav;

signals:
    void isRecordingChanged();
    void recordedNoteCountChanged();
    /// A recording with notes has just stopped: the save dialog is to be opened for `sequence`.
    void saveDialogRequested();

private:
    /// The seam to the recording controller: opens the modal save dialog over the home screen for the
    /// recording that has just stopped.
    void openSaveDialog();
    void setRecordButtonImage(bool recording);

    TackPianoHomeView* _view;
    IMillisecondClock* _clock;
    bool _isRecording = false;
};

} // namespace app
