// The saved recordings of this browser: the web instrument's documents folder, kept in IndexedDB so it
// survives a reload and a restart. A file is its name with extension, its bytes and the time it was
// saved; saving under a name that exists replaces that file whole, in one transaction.
const DATABASE = 'tackpiano';
const STORE = 'recordings';
const MAX_FILE_NAME_BYTES = 255;
const REFUSED = ':*?"<>|';
// White space as the app counts it when it trims a name.
const BLANK = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]*$/;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function done(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error ?? new Error('the library did not take the change'));
    transaction.onerror = () => reject(transaction.error);
  });
}

export class DocumentsDirectory {
  /**
   * Why `name` cannot name a saved recording with extension `extension`, or '' when it can: the app's rules
   * (a name, no path separators, no control or reserved characters, at most 255 bytes with its extension).
   */
  static checkFileName(name, extension) {
    if (BLANK.test(name)) return 'Please type a name for the recording.';
    if (name === '.' || name === '..') return `"${name}" cannot be used as a name. Please type another name.`;
    if (name.includes('/') || name.includes('\\')) return 'The name cannot contain / or \\. Please type another name.';
    for (let i = 0; i < name.length; i++) {
      const code = name.charCodeAt(i);
      if (code < 0x20 || code === 0x7f) return 'The name contains a control character. Please type another name.';
      if (REFUSED.includes(name[i])) return 'The name cannot contain any of : * ? " < > |. Please type another name.';
    }
    const utf8 = (text) => new TextEncoder().encode(text).length;
    const bytes = utf8(`${name}.${extension}`);
    if (bytes > MAX_FILE_NAME_BYTES) {
      const room = MAX_FILE_NAME_BYTES - (bytes - utf8(name));
      // In plain letters a byte is a character the user can count; other letters take 2 to 4 bytes.
      // eslint-disable-next-line no-control-regex -- every ASCII character, the controls too
      if (/^[\x00-\x7f]*$/.test(name)) {
        return `The name is too long: it has ${name.length} characters, and with ".${extension}" a name can have at most ${room}. Please type a shorter name.`;
      }
      return `The name is too long: with ".${extension}" a file name can take at most ${MAX_FILE_NAME_BYTES} bytes, and this one takes ${bytes} (letters such as é or 日 take 2 to 4 bytes each). Please type a shorter name.`;
    }
    return '';
  }

  constructor(databaseName = DATABASE) {
    this.databaseName = databaseName;
    this._db = null;
  }

  open() {
    if (!this._db) {
      const opening = indexedDB.open(this.databaseName, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(STORE, { keyPath: 'fileName' });
      this._db = request(opening).then((db) => {
        // Another tab's newer version closes this connection; the next call opens it again.
        db.onversionchange = () => { db.close(); this._db = null; };
        return db;
      });
      this._db.catch(() => { this._db = null; });
    }
    return this._db;
  }

  /**
   * Saves `bytes` as `name`.`extension`, replacing a file of that name only once the new one is stored.
   * Answers '' on success, else why it failed; nothing is changed then.
   */
  async writeFile(name, extension, bytes) {
    const problem = DocumentsDirectory.checkFileName(name, extension);
    if (problem) return problem;
    try {
      const db = await this.open();
      const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : new Uint8Array(bytes).slice().buffer;
      const transaction = db.transaction(STORE, 'readwrite');
      transaction.objectStore(STORE).put({ fileName: `${name}.${extension}`, bytes: copy, size: copy.byteLength, created: Date.now() });
      await done(transaction);
      this.keepStorage();
      return '';
    } catch (error) {
      return DocumentsDirectory.describe(error);
    }
  }

  /**
   * Asks the browser, once a visit, to keep the library when its storage runs short instead of clearing it
   * (browsers may evict a site's storage; iOS does after weeks without a visit). Answers whether the
   * browser keeps it, or null where it cannot be asked.
   */
  keepStorage() {
    this._keeping ??= (async () => {
      const storage = globalThis.navigator?.storage;
      if (!storage?.persist || !storage.persisted) return null;
      return (await storage.persisted()) || storage.persist();
    })().catch(() => null);
    return this._keeping;
  }

  /** Whether the browser has promised to keep the library: true, false, or null where it cannot say. */
  async storageKept() {
    try {
      const storage = globalThis.navigator?.storage;
      return storage?.persisted ? await storage.persisted() : null;
    } catch {
      return null;
    }
  }

  static describe(error) {
    if (error?.name === 'QuotaExceededError') return 'There is no room left in this browser\'s storage for the recording.';
    return error?.message || String(error);
  }

  /** The saved files, in the library's order: name with extension, size in bytes, time saved. */
  async list() {
    const db = await this.open();
    const all = await request(db.transaction(STORE).objectStore(STORE).getAll());
    return all.map(({ fileName, size, created }) => ({ fileName, size, created }));
  }

  /** The bytes of `fileName`, or null when there is no such file. */
  async readFile(fileName) {
    const db = await this.open();
    const record = await request(db.transaction(STORE).objectStore(STORE).get(fileName));
    return record ? record.bytes : null;
  }

  async exists(fileName) {
    const db = await this.open();
    return (await request(db.transaction(STORE).objectStore(STORE).count(fileName))) > 0;
  }

  /** Deletes `fileName`; throws with the reason when it cannot, the file then stays. */
  async remove(fileName) {
    const db = await this.open();
    const transaction = db.transaction(STORE, 'readwrite');
    const store = transaction.objectStore(STORE);
    if ((await request(store.count(fileName))) === 0) throw new Error(`${fileName} was not found.`);
    store.delete(fileName);
    await done(transaction);
  }
}
