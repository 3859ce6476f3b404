import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/**
 * Stand-in packer of an application package: "b FOLDER -o APK" writes every regular file below
 * FOLDER into a new zip archive, deflated, named by its path below FOLDER with "/" separators, in
 * sorted order (so the same folder gives the same entry list). The archive is written beside APK
 * and renamed over it when complete. Exit code 0 on success; otherwise 1 with the reason on
 * standard error.
 */
public final class ApkPkg {
    private static int usage() {
        System.err.println("usage: apkpkg b FOLDER -o APK");
        return 2;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    static int run(String[] args) {
        String command = null, folder = null, out = null;
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            if (a.equals("-o") && i + 1 < args.length) out = args[++i];
            else if (command == null) command = a;
            else if (folder == null) folder = a;
            else return usage();
        }
        if (!"b".equals(command) || folder == null || out == null) return usage();
        try {
            pack(Paths.get(folder), Paths.get(out));
            System.out.println("I: built " + out);
            return 0;
        } catch (IOException | RuntimeException e) {
            System.err.println("E: " + e.getMessage());
            return 1;
        }
    }

    private static void pack(Path folder, Path out) throws IOException {
        if (!Files.isDirectory(folder)) throw new IOException("no folder " + folder);
        if (!Files.isRegularFile(folder.resolve("AndroidManifest.xml")))
            throw new IOException("no AndroidManifest.xml in " + folder);
        List<Path> files;
        try (Stream<Path> s = Files.walk(folder)) {
            files = s.filter(p -> Files.isRegularFile(p)).sorted().collect(Collectors.toList());
        }
        Path target = out.toAbsolutePath();
        Path partial = target.resolveSibling(target.getFileName() + ".part");
        try (OutputStream os = Files.newOutputStream(partial);
             ZipOutputStream zip = new ZipOutputStream(os)) {
            for (Path p : files) {
                String name = folder.relativize(p).toString().replace('\\', '/');
                zip.putNextEntry(new ZipEntry(name));
                Files.copy(p, zip);
                zip.closeEntry();
            }
        } catch (IOException e) {
            Files.deleteIfExists(partial);
            throw e;
        }
        Files.move(partial, target, StandardCopyOption.REPLACE_EXISTING);
    }
}
