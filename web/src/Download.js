// Hands a file's bytes to the browser's downloads, the device's own documents, under its name.
export class Download {
  /** Offers `bytes` as the download `fileName` of type `type`; the browser saves or asks as it does. */
  static offer(bytes, fileName, type = 'audio/mpeg') {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    // The download has taken its copy long before; the address is let go a minute later.
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }
}
