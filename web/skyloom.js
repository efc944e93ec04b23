// The page's window: its menus, picture area, counters and messages, over the WebAssembly module that
// holds the program's own picture rules, Create Background and Save Background.
'use strict';

(() => {
  const kAreaWidth = 640;
  const kAreaHeight = 480;
  // Rows handed from the browser's decoded picture to the module at a time, so that the picture is
  // never copied whole.
  const kStripRows = 64;
  const kFormatNames = ['', 'PNG', 'JPEG', 'GIF', 'BMP'];

  const element = (id) => document.getElementById(id);
  const image1 = element('Image1');
  const vertexCounter = element('Text1(2)');
  const polygonCounter = element('Text1(3)');
  const text2 = element('Text2');
  const fileDialog = element('dlgCommonDialog');
  const mainWindow = element('frmMain');

  let module = null;
  let busy = true;
  // The name a background is saved under: the picture's name without its last suffix.
  let backgroundName = 'galaxy';

  // The module needs nothing of the system but a place for a failing precondition's last words.
  function systemImports(wasmModule, memory) {
    const imports = {};
    for (const { module: from, name } of WebAssembly.Module.imports(wasmModule)) {
      imports[from] ??= {};
      imports[from][name] = name === 'fd_write'
        ? (fd, iovs, count, written) => {
          const view = new DataView(memory().buffer);
          let text = '';
          let total = 0;
          for (let i = 0; i < count; i++) {
            const base = view.getUint32(iovs + 8 * i, true);
            const length = view.getUint32(iovs + 8 * i + 4, true);
            text += new TextDecoder().decode(new Uint8Array(memory().buffer, base, length));
            total += length;
          }
          console.error(text);
          view.setUint32(written, total, true);
          return 0;
        }
        : () => 52;  // ENOSYS: nothing else is there
    }
    return imports;
  }

  async function startModule() {
    const response = await fetch('skyloom.wasm');
    if (!response.ok) throw new Error(`skyloom.wasm: ${response.status} ${response.statusText}`);
    const compiled = await WebAssembly.compile(await response.arrayBuffer());
    let instance = null;
    instance = await WebAssembly.instantiate(compiled, systemImports(compiled, () => instance.exports.memory));
    instance.exports._initialize();
    return instance.exports;
  }

  const text = (address) => {
    const bytes = new Uint8Array(module.memory.buffer, address);
    return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  };

  // A failure, in the window's words: "Cannot load beach.jpg: The file is not a picture ...".
  function showMessage(sentence) {
    element('messageText').textContent = sentence;
    element('status').textContent = sentence;
    element('message').showModal();
  }

  class Refusal extends Error {}

  function drawPictureArea() {
    // Each call may grow the module's memory, which detaches views made before it.
    const address = module.skyloom_displayed();
    const pixels = new Uint8ClampedArray(module.memory.buffer, address, kAreaWidth * kAreaHeight * 4);
    image1.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), kAreaWidth, kAreaHeight), 0, 0);
  }

  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // The PNG file as the browser is to decode it: its eXIf chunks renamed, so that it decodes the picture
  // as stored (browsers turn it by its orientation whatever they are asked); the module turns it
  // afterwards, as the desktop does. A renamed chunk is one the browser does not know and, being
  // ancillary, passes over.
  function asStored(bytes, format) {
    if (format !== 1) return new Blob([bytes]);
    const copy = bytes.slice();
    const view = new DataView(copy.buffer);
    // Chunks after the signature: length, type, data, and the CRC of type and data.
    for (let at = 8; at + 12 <= copy.length;) {
      const length = view.getUint32(at);
      if (length > copy.length - at - 12) break;
      if (String.fromCharCode(...copy.subarray(at + 4, at + 8)) === 'eXIf') {
        copy[at + 7] = 0x78;
        view.setUint32(at + 8 + length, crc32(copy.subarray(at + 4, at + 8 + length)));
      }
      at += 12 + length;
    }
    return new Blob([copy]);
  }

  // The picture's stored rows as the browser decodes them, without its colour profile or orientation
  // applied, drawn over black a strip at a time and handed to the module.
  async function handOverRows(file, width, height) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(file, {
        imageOrientation: 'none', colorSpaceConversion: 'none', premultiplyAlpha: 'premultiply',
      });
    } catch (error) {
      throw new Refusal('The browser cannot decode this picture: it is damaged, or of a kind it does not read');
    }
    try {
      if (bitmap.width !== width || bitmap.height !== height) {
        throw new Refusal(`The picture is damaged: it states ${width} x ${height} pixels but decodes to ` +
                          `${bitmap.width} x ${bitmap.height}`);
      }
      const strip = new OffscreenCanvas(width, Math.min(kStripRows, height));
      const context = strip.getContext('2d', { willReadFrequently: true, alpha: false });
      if (context === null) throw new Refusal('There is not enough memory to decode the picture');
      context.imageSmoothingEnabled = false;
      for (let top = 0; top < height; top += kStripRows) {
        const rows = Math.min(kStripRows, height - top);
        context.fillStyle = '#000';
        context.fillRect(0, 0, width, rows);
        context.drawImage(bitmap, 0, top, width, rows, 0, 0, width, rows);
        const pixels = context.getImageData(0, 0, width, rows).data;
        const room = module.skyloom_row_room(rows);
        if (room === 0) throw new Refusal('There is not enough memory to decode the picture');
        new Uint8Array(module.memory.buffer, room, pixels.length).set(pixels);
        module.skyloom_add_rows(rows);
      }
    } finally {
      bitmap.close();
    }
  }

  // Load Image of `file`: the picture area and the Image box change only when the whole picture is in.
  async function loadPicture(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const room = module.skyloom_file_room(bytes.length);
    if (room === 0 && bytes.length > 0) throw new Refusal('There is not enough memory to decode the picture');
    new Uint8Array(module.memory.buffer, room, bytes.length).set(bytes);
    const format = module.skyloom_read_header();
    if (format === 0) {
      module.skyloom_check_size();
      throw new Refusal(bytes.length === 0 ? 'The file is empty'
        : 'The file is not a picture in any format this page reads (PNG, JPEG, GIF, BMP)');
    }
    if (format === 2) {
      // The browser's JPEG decoder is not the desktop's, nor does it decode at a reduced scale.
      if (module.skyloom_show_jpeg() !== 0) throw new Refusal(text(module.skyloom_sentence()));
      drawPictureArea();
      return kFormatNames[format];
    }
    const width = module.skyloom_header_width();
    const height = module.skyloom_header_height();
    const orientation = module.skyloom_header_orientation();
    if (module.skyloom_check_size() !== 0) throw new Refusal(text(module.skyloom_sentence()));
    if (module.skyloom_begin_picture(width, height, orientation) !== 0) {
      throw new Refusal(text(module.skyloom_sentence()));
    }
    await handOverRows(asStored(bytes, format), width, height);
    if (module.skyloom_show_picture() !== 0) throw new Refusal(text(module.skyloom_sentence()));
    drawPictureArea();
    return kFormatNames[format];
  }

  // Each command's time is left in the page's performance timeline under its name, for measuring.
  async function runCommand(command, name) {
    if (busy) return;
    busy = true;
    mainWindow.setAttribute('aria-busy', 'true');
    const start = performance.now();
    try {
      await command();
    } finally {
      performance.measure(name, { start, end: performance.now() });
      busy = false;
      mainWindow.setAttribute('aria-busy', 'false');
    }
  }

  function loadFile(file) {
    return runCommand(async () => {
      element('status').textContent = `Loading ${file.name}`;
      try {
        await loadPicture(file);
      } catch (error) {
        if (!(error instanceof Refusal)) console.error(error);
        const reason = error instanceof Refusal ? error.message : 'There is not enough memory to decode the picture';
        showMessage(`Cannot load ${file.name}: ${reason}`);
        return;
      }
      text2.value = `Image: ${file.name}`;
      backgroundName = file.name.includes('.') ? file.name.slice(0, file.name.lastIndexOf('.')) : file.name;
      element('status').textContent = '';
    }, 'Load Image');
  }

  function loadImage() {
    if (busy) return;
    fileDialog.value = '';
    fileDialog.click();
  }

  function createBackground() {
    return runCommand(async () => {
      const start = performance.now();
      module.skyloom_create_background();
      performance.measure('Create Background in the module', { start, end: performance.now() });
      drawPictureArea();
      vertexCounter.value = text(module.skyloom_vertex_counter());
      polygonCounter.value = text(module.skyloom_polygon_counter());
    }, 'Create Background');
  }

  function saveBackground() {
    return runCommand(async () => {
      const length = module.skyloom_save_background();
      const address = module.skyloom_saved_bytes();
      const bytes = new Uint8Array(module.memory.buffer, address, length).slice();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/x-skyloom-background' }));
      link.download = `${backgroundName}.BTG`;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, 'Save Background');
  }

  function showAbout() {
    if (!busy) element('frmAbout').showModal();
  }

  const commands = { load: loadImage, save: saveBackground, create: createBackground, about: showAbout };

  // The menu bar: a click or Alt and a menu's underlined letter opens a menu, its item's letter
  // runs the item, Esc or a click elsewhere closes it.
  const menus = [...document.querySelectorAll('.menu')];
  function closeMenus() {
    for (const menu of menus) {
      menu.querySelector('.menu-items').hidden = true;
      menu.querySelector('.menu-title').setAttribute('aria-expanded', 'false');
    }
  }
  function openMenu(menu) {
    closeMenus();
    menu.querySelector('.menu-items').hidden = false;
    menu.querySelector('.menu-title').setAttribute('aria-expanded', 'true');
    menu.querySelector('.menu-items button').focus();
  }
  const openedMenu = () => menus.find((menu) => !menu.querySelector('.menu-items').hidden);

  for (const menu of menus) {
    menu.querySelector('.menu-title').addEventListener('click', (event) => {
      event.stopPropagation();
      if (openedMenu() === menu) closeMenus(); else openMenu(menu);
    });
    for (const item of menu.querySelectorAll('.menu-items button')) {
      item.addEventListener('click', (event) => {
        event.stopPropagation();
        closeMenus();
        commands[item.dataset.command]();
      });
    }
  }
  document.addEventListener('click', closeMenus);
  document.addEventListener('keydown', (event) => {
    if (document.querySelector('dialog[open]')) return;
    const key = event.key.toLowerCase();
    const menu = openedMenu();
    if (event.altKey && !event.ctrlKey && !event.metaKey) {
      const wanted = menus.find((m) => m.querySelector('.menu-title').dataset.key === key);
      if (wanted) {
        event.preventDefault();
        openMenu(wanted);
      }
    } else if (menu && key === 'escape') {
      closeMenus();
    } else if (menu && !event.ctrlKey && !event.metaKey) {
      const item = [...menu.querySelectorAll('.menu-items button')].find((b) => b.dataset.key === key);
      if (item) {
        event.preventDefault();
        item.click();
      }
    }
  });

  fileDialog.addEventListener('change', () => {
    const [file] = fileDialog.files;
    if (file) loadFile(file);
  });

  // A drop anywhere on the page loads as Load Image of that file would.
  const clientArea = element('clientArea');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    clientArea.classList.add('drop-target');
  });
  document.addEventListener('dragleave', () => clientArea.classList.remove('drop-target'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    clientArea.classList.remove('drop-target');
    if (busy || document.querySelector('dialog[open]')) return;
    const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
    const files = [...event.dataTransfer.files];
    if (files.length > 1) {
      showMessage(`Cannot load ${files.length} files at once: Drop one picture file at a time`);
    } else if (files.length === 0) {
      showMessage('Cannot load what was dropped: Only a picture file can be dropped onto the page');
    } else if (items[0]?.webkitGetAsEntry?.()?.isDirectory) {
      showMessage(`Cannot load ${files[0].name}: It is a folder, not a picture file`);
    } else {
      loadFile(files[0]);
    }
  });

  // Start: the module, then the built-in galaxy in the picture area, as the window starts.
  (async () => {
    try {
      module = await startModule();
      const galaxy = await (await fetch('galaxy.jpg')).blob();
      await loadPicture(galaxy);
    } catch (error) {
      console.error(error);
      showMessage(`Skyloom cannot start in this browser: ${error.message}`);
      return;
    }
    busy = false;
    mainWindow.setAttribute('aria-busy', 'false');
    document.body.dataset.ready = 'true';
  })();
})();
