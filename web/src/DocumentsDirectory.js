// The saved recordings of this browser: the web instrument's documents folder, kept in IndexedDB so it
// survives a reload and a restart. A file is its name with extension, its bytes and the time it was
// saved; saving under a name that exists replaces that file whole, in one transaction.
const DATABASE = 'tackpiano';
const STORE = 'recordings';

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

  /** Saves `bytes` as `name`.`extension`: as write(). */
  writeFile(name, extension, bytes) {
    return this.write(`${name}.${extension}`, bytes);
  }

  /**
   * Saves `bytes` as `fileName` (a name the controller's rules took), replacing a file of that name only
   * once the new one is stored. Answers '' on success, else why it failed; nothing is changed then.
   */
  async write(fileName, bytes) {
    try {
      const db = await this.open();
      const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : new Uint8Array(bytes).slice().buffer;
      const transaction = db.transaction(STORE, 'readwrite');
      transaction.objectStore(STORE).put({ fileName, bytes: copy, size: copy.byteLength, created: Date.now() });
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
