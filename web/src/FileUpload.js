// Sends one saved recording to the sharing server as a multipart form (the text fields, then the file under
// its field and name) and reports what happens, in order: opened, progress, completed and the server's
// answer, or failed. It shows nothing and reads nothing of the answer: the controller does.
export class FileUpload {
  constructor(uploadUrl) {
    this.uploadUrl = uploadUrl;
    this.request = null;
    this.cancelled = false;
  }

  /**
   * Sends `bytes` as the file `fileName` under the form field `fileField`, after `fields` ([name, value]
   * pairs). `report` gets opened(), progress(sent, total), completed() and answered(text) (the body, empty
   * when there was none), or failed(status, text): the HTTP status of a refusal with the server's sentence,
   * or 0 and '' when no answer came. Called once.
   */
  send(fields, fileField, bytes, fileName, report) {
    if (this.request || this.cancelled) return;
    const form = new FormData();
    for (const [name, value] of fields) form.append(name, value);
    form.append(fileField, new Blob([bytes], { type: 'application/octet-stream' }), fileName);
    const request = new XMLHttpRequest();
    this.request = request;
    let ended = false;
    const end = (outcome) => {
      if (ended || this.cancelled) return;
      ended = true;
      outcome();
    };
    request.upload.addEventListener('loadstart', () => { if (!ended && !this.cancelled) report.opened(); });
    request.upload.addEventListener('progress', (event) => {
      if (!ended && !this.cancelled) report.progress(event.loaded, event.total);
    });
    request.addEventListener('load', () => end(() => {
      if (request.status < 200 || request.status >= 300) {
        report.failed(request.status, request.responseText.trim());
        return;
      }
      report.completed();
      report.answered(request.responseText);
    }));
    for (const type of ['error', 'timeout']) request.addEventListener(type, () => end(() => report.failed(0, '')));
    try {
      request.open('POST', this.uploadUrl);
      request.send(form);
    } catch {
      end(() => report.failed(0, ''));
    }
  }

  /** Stops the upload; nothing more is reported. */
  cancel() {
    this.cancelled = true;
    try { this.request?.abort(); } catch { /* already over */ }
  }
}
